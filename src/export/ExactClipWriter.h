#pragma once

#include "core/recording/RecordingOptions.h"
#include "core/telemetry/Telemetry.h"
#include "export/ClipExportProgress.h"
#include "export/ClipExportResult.h"
#include "export/ClipRequest.h"
#include "export/ClipVideoOutput.h"

#include <QStringList>

#include <cstdint>
#include <vector>

namespace trevano {

class ClipTelemetry;

// Where an exact export spent its time, summed over the clip (per frame: divide by frames).
// The stages run on different threads at once. Stages are timed by their thread's CPU
// time (a shared machine's other work does not count), except the encoding, which x264's
// own threads do while the output's thread waits (wall time), and the waits.
struct ExactClipStatistics {
    std::int64_t frames = 0;
    int frames_per_second = 0;
    double total_ms = 0;       // from the first file opened to the last renamed
    double read_ms = 0;        // demuxing and decoding, every view
    double scale_ms = 0;       // decoded pictures to the layout's size and form, every view
    double find_ms = 0;        // finding faces and plates, every view (on the views' threads)
    double blur_ms = 0;        // blurring them
    double compose_ms = 0;     // the views into the output pictures
    double overlay_ms = 0;     // the overlay drawn on them
    double convert_ms = 0;     // RGB to YUV 4:2:0, every output
    double encode_ms = 0;      // H.264, every output
    double write_ms = 0;       // into the files
    double wait_input_ms = 0;  // the composer waiting for decoded pictures
    double wait_output_ms = 0; // the composer waiting for an encoder to take a picture
    QStringList notes;         // what did not stop the export (a part's sound left out, ...)
};

// Writes a clip in exact mode: every view's pictures are decoded from the start mark on,
// laid out (side by side, picture in picture, or each view in a file of its own),
// blurred and overlaid as asked, and encoded again with H.264; the sound view's packets
// and the range's data-track samples (and, after them, the same telemetry as a motion
// track for other programs) go beside them with times from the clip's start
// (in each file of EachView, so every file plays and shows its telemetry on its own).
// Every output is written under a temporary name and renamed only when all are complete:
// a cancel or a failure leaves no file under a final name.
//
// Runs on the caller's thread (which composes, blurs and overlays the pictures); each
// view is decoded (and its faces and plates found) on a thread of its own and each output
// file is encoded on another.
class ExactClipWriter {
public:
    static ClipExportResult write(const ClipRequest& request, const ClipTelemetry& telemetry,
                                  const ClipProgressReport& report, const ClipCancelFlag& cancel);

    // The same with the clip's telemetry given apart (times from the clip's start; the
    // motion track is made from telemetry), the encoder's settings, and where the time went.
    static ClipExportResult write(const ClipRequest& request, const Telemetry& telemetry,
                                  const std::vector<SensorSample>& data_samples,
                                  const ClipProgressReport& report, const ClipCancelFlag& cancel,
                                  const ClipEncoderSettings& settings = {},
                                  ExactClipStatistics* statistics = nullptr);

    // The clip's frame rate: the main view's, rounded; 30 when it does not say.
    static int framesPerSecond(double main_view_rate);

private:
    static ClipExportResult writeClip(const ClipRequest& request, const Telemetry& telemetry,
                                      const std::vector<SensorSample>& data_samples,
                                      const std::vector<SensorSample>& camm_samples,
                                      const ClipProgressReport& report, const ClipCancelFlag& cancel,
                                      const ClipEncoderSettings& settings, ExactClipStatistics* statistics);
};

} // namespace trevano
