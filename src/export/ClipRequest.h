#pragma once

#include "core/sensor/SensorUnits.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace trevano {

// How the views of a clip are put into pictures.
enum class ClipLayout {
    EachView,         // one file per view, each at its own size
    SideBySide,       // the views next to each other in one picture, scaled to one height
    PictureInPicture, // the main view large, the others small in its lower corners
};

// Fast copies the streams and cuts at the keyframe before the start mark (no decoding,
// disk speed; each view its own file, no overlay, no blurring). Exact cuts to the frame
// and encodes the pictures again with H.264.
enum class ClipQuality { Fast, Exact };

enum class ClipOverlay { Off, On };
enum class ClipSound { Off, On };

// What is blurred in exact mode; a set of flags.
enum BlurTarget : unsigned { BlurNothing = 0, BlurFaces = 1u << 0, BlurPlates = 1u << 1 };

// One file of a view: a recording's file, a chapter, or one of a trip's files. Parts
// follow each other on the clip's timeline in order, each as long as duration_ms.
struct ClipViewPart {
    QString path;
    std::uint32_t duration_ms = 0;
};

// One camera's pictures: a single file, or several played one after another.
struct ClipView {
    QString role_name;               // "front", "rear", "interior", ... (names the file of EachView)
    std::vector<ClipViewPart> parts; // at least one
    int video_track = 0; // 0: the file's first video track; 1: its second (single-file recordings)
};

// Everything an export needs. Times are on the views' shared timeline: from the start of
// the recording, or of the trip's first file.
struct ClipRequest {
    std::vector<ClipView> views; // in the viewer's order; views[0] carries the telemetry
    int main_view = 0;           // the large picture of PictureInPicture and the first of SideBySide
    int sound_view = 0;          // whose sound is kept (ClipSound::On)
    std::uint32_t from_ms = 0;   // the start mark
    std::uint32_t to_ms = 0;     // the end mark (after from_ms)
    // How far views[0]'s telemetry is moved against the pictures (TelemetryShift: positive
    // shows it later), over the whole timeline: the overlay, the data track, the motion
    // track and the side files take the readings at their shifted times.
    std::int32_t telemetry_shift_ms = 0;
    ClipLayout layout = ClipLayout::SideBySide;
    ClipQuality quality = ClipQuality::Exact;
    ClipOverlay overlay = ClipOverlay::Off;
    unsigned blur = BlurNothing; // BlurTarget flags; exact mode only
    ClipSound sound = ClipSound::On;
    SpeedUnit speed_unit = SpeedUnit::KilometresPerHour; // of the overlay's speed
    // The camera's clock at the start of the timeline (from the first file's name), for
    // the overlay's date and time when the telemetry has no UTC time; invalid when unknown.
    QDateTime timeline_start;
    int camera_utc_offset_min = 0; // the camera's clock against UTC (the overlay shows the camera's time)
    // The map's tiles for the overlay's small map: the map's disk cache folder or an
    // MBTiles file. Empty: the track is drawn on a plain background. Never downloads.
    QString map_tiles;
    // The MP4 to write. EachView writes one file per view, named after this one with the
    // view's role: "clip.mp4" gives "clip_front.mp4", "clip_rear.mp4". The telemetry goes
    // beside it as "clip.gpx" and "clip.csv".
    QString output_path;
};

} // namespace trevano
