#pragma once

#include "core/places/NamedPlaces.h"

#include <QString>

namespace trevano {

// What reading the places file gave: the places, or why they could not be read.
struct NamedPlacesLoad {
    NamedPlaces places;
    QString error; // "cannot read FILE: why"; empty when read (a missing file is no places)
    bool ok() const { return error.isEmpty(); }
};

// Where the user's named places are kept: places.json in the viewer's configuration folder
// (on Linux ~/.config/Trevano, beside the viewer's preferences), whichever program asks, so
// the viewer and the command line share one list. A file of its own rather than entries in
// the preferences: it is saved through AtomicFile (every write checked, the old file kept
// on failure, the reason named), and a list of records of the user's own text stays
// exactly as typed and can be copied to another computer.
//
// Every change reads the file, changes it and saves it at once, so two programs that
// change the list one after the other do not undo each other's changes. A file that does
// not read is never overwritten: the change is refused and the message says why.
class NamedPlaceStore {
public:
    explicit NamedPlaceStore(QString path = defaultPath());

    // <the user's configuration folder>/Trevano/places.json; the folder is not created.
    static QString defaultPath();
    const QString& path() const { return m_path; }

    NamedPlacesLoad load() const;
    // Empty when saved, else "cannot save FILE: why". Creates the folder when needed.
    QString save(const NamedPlaces& places) const;

    // Load, add, save: empty when done, else why not.
    QString add(const NamedPlace& place) const;
    // Load, replace the place of that name (NamedPlaces::replace), save: empty when done,
    // else why not.
    QString replace(const QString& name, const NamedPlace& place) const;
    // Load, remove, save: empty when done, else why not (no such place among them).
    QString remove(const QString& name) const;

    static constexpr const char* kFileName = "places.json";
    // A places file is a few kilobytes; anything far larger is not one.
    static constexpr qint64 kLargestFileBytes = 4 * 1024 * 1024;

private:
    QString m_path;
};

} // namespace trevano
