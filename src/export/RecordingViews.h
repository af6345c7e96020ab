#pragma once

#include "export/ClipRequest.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace trevano {

// The views of a recording or of a trip as a clip takes them, each part with its length
// (read from the movie headers), the way the viewer plays them:
// - the recorder's front/rear pair ("…_1.mp4" with "…_2.mp4" beside it), from either file;
// - another make's recording: every view its camera wrote beside the file (by the card's
//   layout rules), or the chapters of a split recording as one view;
// - any other file by itself: its first video track, and its second as the rear view.
//
//     RecordingViewList list = RecordingViews::of(path);
//     if (!list.error.isEmpty()) fail(list.error);
//     request.views = list.views; request.timeline_start = list.start_time;
struct RecordingViewList {
    std::vector<ClipView> views; // front first
    QDateTime start_time; // the camera's clock at the timeline's start, from the names; invalid when unknown
    qint64 duration_ms = 0; // of the timeline: views[0]'s parts together
    QString error;          // why there are no views ("cannot read FILE: …")
};

class RecordingViews {
public:
    static RecordingViewList of(const QString& path);
    // Trip trip_number (from 1, as `trevano-cli scan` numbers them) of the recordings in folder.
    static RecordingViewList ofTrip(const QString& folder, int trip_number);
};

} // namespace trevano
