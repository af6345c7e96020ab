#pragma once

#include <QDateTime>
#include <QString>

namespace trevano {

// What kind of recording a camera says a file is, by its name or its folder.
enum class RecordingKind { Normal, Event, Parking, Manual };

// Which camera of the car a file shows; Part is one chapter of a recording the camera split
// into several files (its part number says which).
enum class ViewRole { Front, Rear, Interior, Left, Right, LeftPillar, RightPillar, Part };

// How a layout's files are joined into one recording.
enum class CardViewJoin {
    SameStart, // the views of one moment: starts within CardFile::kSameStartTolerance_ms, roles differ
    Chapters,  // one recording number split into numbered parts; the names carry no time
    SameName,  // the recorder's views: one name with another view mark ("_1", "_2"), keyed by recording_key
};

// One file as a layout rule reads its name and folder.
struct CardFile {
    // Views of one recording are started by the camera together, but not always in the same
    // second: two starts this close belong to one moment.
    static constexpr qint64 kSameStartTolerance_ms = 2000;

    QString relative_path; // to the scanned folder, '/'-separated
    QString layout;        // the rule's short name
    QDateTime start_time;  // local, as the name writes it (no zone); invalid when the name has none
    RecordingKind kind = RecordingKind::Normal;
    ViewRole role = ViewRole::Front;
    int part_number = 0; // for ViewRole::Part: 1 for the first chapter
    CardViewJoin join = CardViewJoin::SameStart;
    QString recording_key; // for Chapters and SameName: the files that share it are one recording's
    QString side_key;      // side files that carry the same key belong to this file's recording

    static QString kindName(RecordingKind kind);
    // "front", "rear", …, "part2": the name a view has in the scan's output.
    static QString roleName(ViewRole role, int part_number);
    // The view letter most cameras write after the time: R or B (back) the rear camera,
    // I the interior one, F or none the front one.
    static ViewRole roleOfViewLetter(QChar letter);
};

} // namespace trevano
