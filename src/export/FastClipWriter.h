#pragma once

#include "export/ClipExportProgress.h"
#include "export/ClipExportResult.h"
#include "export/ClipRequest.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace trevano {

class ClipTelemetry;

// Fast export: each view's streams copied packet by packet into a file of its own, from the
// keyframe at or before the start mark to the end mark, across the parts of a trip (their
// times continued), without decoding. Each view keeps its own file's sound when sound is on;
// views[0]'s file also gets the clip's data track (the recorder writes its data into the
// front file only, and the viewer reads it from there) and, after it, the same telemetry
// as a Camera Motion Metadata track for other programs.
//
//     FastClipWriter fast(request);
//     if (!fast.prepare(&error)) ...;                       // finds each view's keyframe
//     const ClipTelemetry t = ClipTelemetry::read(request, fast.clipStartMs(), request.to_ms);
//     const ClipExportStatus s = fast.write(t, report, cancel, &error);   // temporaries, complete
//     if (s == ClipExportStatus::Written && fast.commit(&error)) ...;    // all renamed into place
//
// Every file is written under a temporary name; until commit() renames them all nothing
// lies under a final name, and a writer destroyed before then removes its temporaries.
class FastClipWriter {
public:
    explicit FastClipWriter(const ClipRequest& request);
    ~FastClipWriter();
    FastClipWriter(const FastClipWriter&) = delete;
    FastClipWriter& operator=(const FastClipWriter&) = delete;

    // Opens each view's first file of the clip and finds its keyframe at or before from_ms.
    bool prepare(QString* error);
    // Where views[0]'s copy starts on the timeline: its keyframe (after prepare()).
    std::uint32_t clipStartMs() const;
    // Where each view's copy starts on the timeline.
    std::vector<std::uint32_t> viewStartsMs() const;

    // Copies every view into its temporary file. Cancelled: every temporary file is
    // removed. Failed: *error names the file and the reason.
    ClipExportStatus write(const ClipTelemetry& telemetry, const ClipProgressReport& report,
                           const ClipCancelFlag& cancel, QString* error);
    // Renames every file into place (the MP4s; side files are the caller's).
    bool commit(QString* error);
    // Removes every temporary file.
    void abandon();

    // The MP4s written, under their final names, in the views' order.
    QStringList outputPaths() const;

private:
    struct View;
    ClipRequest m_request;
    std::vector<std::unique_ptr<View>> m_views;
};

} // namespace trevano
