#pragma once

#include "core/card/CardEvent.h"
#include "core/card/CardFile.h"
#include "core/card/CardSideFile.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <vector>

namespace trevano {

// One view of a recording: which camera (or which chapter) and its file.
struct CardView {
    ViewRole role = ViewRole::Front;
    int part_number = 0;
    QString relative_path;
};

// One recording on a card: the views one camera wrote for one moment (front, rear, …), or
// the chapters of one split recording, with the files beside them and, when the camera
// said why it kept it, the event.
struct CardRecording {
    QString layout;
    RecordingKind kind = RecordingKind::Normal;
    QDateTime start_time;        // local, from the first view's name; invalid when the names carry none
    std::vector<CardView> views; // in role order, chapters by part number
    QStringList side_files;      // relative paths, in the order the scan met them
    std::optional<CardEvent> event;
    std::optional<qint64> duration_ms; // of the first view, when it was read
    int trip = 0;          // shared by the recordings of one trip, from 1; 0 before CardTrip::assign
    QStringList side_keys; // the keys its files give side files

    // Joins files into recordings, sorted by start (recordings without a start last). A
    // layout that joins views by start puts files of one kind whose starts lie within
    // CardFile::kSameStartTolerance_ms of the recording's first and whose roles differ into
    // one recording; a second file of a role starts the next. A chaptered layout joins the
    // files of one recording number; the recorder's layout the files of one pair stem in one
    // folder (whose roles differ).
    static std::vector<CardRecording> group(std::vector<CardFile> files);
    // Gives each side file to the recording whose files carry its key; the event of a
    // description goes with it. Returns the side files no recording took.
    static std::vector<CardSideFile> attach(std::vector<CardRecording>& recordings,
                                            std::vector<CardSideFile> side_files);
};

} // namespace trevano
