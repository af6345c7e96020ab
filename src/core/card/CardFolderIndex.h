#pragma once

#include "core/card/CardLayoutRegistry.h"
#include "core/card/CardRecording.h"
#include "core/card/CardTrip.h"

#include <QString>

#include <vector>

namespace trevano {

// A view of a trip: one camera's files, one per recording, with the length each part takes
// in the trip's timeline.
struct CardTripView {
    ViewRole role = ViewRole::Front;
    struct Part {
        QString path;
        qint64 duration_ms = 0;
    };
    std::vector<Part> parts;
};

// The trip as it plays: one timeline through its recordings.
struct CardTripTimeline {
    std::vector<const CardRecording*> recordings; // those that play, in start order
    std::vector<qint64> offsets_ms;               // where each begins in the timeline
    std::vector<CardTripView> views;              // the cameras every recording has, front first
    qint64 duration_ms = 0;
};

// Why a trip asked for by its number is not there.
enum class CardTripMissing {
    None,
    NoRecordings, // no layout rule reads any file of the folder
    NoSuchTrip,   // the folder's trips do not reach that number
    NoLengths,    // the lengths of the trip's files cannot be read
};

// A trip asked for by its number, as the card scan numbers them.
struct CardTripByNumber {
    CardTripTimeline timeline; // empty unless the trip is there; points into its index
    int trip_count = 0;
    CardTripMissing missing = CardTripMissing::None;
    QString error; // why the trip is not there, in words; empty when it is
};

// The recordings and trips of the files in one folder (not its subfolders), as the layout
// rules read them: what plays with a file the user opened. Each rule sees a file's whole
// path, so it finds the folders it looks for (Record, TeslaCam/RecentClips, …) whichever
// folder the user chose. Reads names only, and the movie headers for the lengths trips need.
class CardFolderIndex {
public:
    // Whether read() reads each recording's length from its header: trips need it, the
    // views of one recording do not.
    enum class Lengths { Read, NotRead };
    // How far a recording may start before the previous one ends and still follow it.
    static constexpr qint64 kOverlapToleranceMs = 2000;

    static CardFolderIndex read(const QString& folder, Lengths lengths = Lengths::Read,
                                const CardTripOptions& options = {},
                                const CardLayoutRegistry& registry = CardLayoutRegistry::standard());

    const QString& folder() const { return m_folder; }
    // Every recording, in start order; a view's relative_path is the file's whole path.
    const std::vector<CardRecording>& recordings() const { return m_recordings; }
    // The recording one of whose views is the file of that name; null when none is.
    const CardRecording* recordingOf(const QString& file_name) const;
    // The trip of a recording as one timeline: its recordings in start order, each with a
    // known length (read from its header), a recording that starts more than
    // kOverlapToleranceMs before the previous one ends left out (an event the camera kept
    // from the drive it is part of), and the views
    // that every recording has.
    CardTripTimeline tripTimelineOf(const CardRecording& recording) const;
    // Trip trip_number (1 for the first) as one timeline, with the folder's trip count;
    // the error names the folder as folder_shown (the path the user gave).
    CardTripByNumber tripNumbered(int trip_number, const QString& folder_shown) const;
    // The view of that role of the recording a file of the folder belongs to (its whole
    // path), as the card scan joins the folder's files: the rear file the recorder's front
    // file plays with, say. Empty when the recording has no such view. Reads names only.
    static QString partnerView(const QString& folder, const QString& file_name, ViewRole role);

    // The chapters of a recording a camera split into parts, with their lengths, up to the
    // first whose length cannot be read.
    static std::vector<CardTripView::Part> chapterParts(const CardRecording& recording);

private:
    QString m_folder;
    std::vector<CardRecording> m_recordings;
};

} // namespace trevano
