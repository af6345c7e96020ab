#pragma once

#include "export/ClipRequest.h"

#include <QStringList>

namespace trevano {

// The files an export writes. EachView writes one MP4 per view named after the request's
// output with the view's role: "clip.mp4" gives "clip_front.mp4" and "clip_rear.mp4"; two
// views of one role are numbered ("clip_front_1.mp4", "clip_front_2.mp4"), a view without a
// role is "view" and its number. The other layouts write the output itself.
class ClipOutputNames {
public:
    // One path per view for EachView, in the views' order; the output alone otherwise.
    static QStringList videoFiles(const ClipRequest& request);
    // A role as it may stand in a file name: letters, digits, '-' and '_' only.
    static QString fileNameWord(const QString& role_name);
};

} // namespace trevano
