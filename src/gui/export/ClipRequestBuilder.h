#pragma once

#include "core/sensor/SensorUnits.h"
#include "engine/PlayerRecords.h"
#include "export/ClipRequest.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace trevano {

class RecordingPlayer;

// What is playing, as the viewer knows it, for a clip of it.
struct ClipPlayingState {
    std::vector<ViewSource> views;               // the player's views, in its order
    std::vector<std::uint32_t> view_duration_ms; // each view's length as the player opened it
    std::uint32_t duration_ms = 0;               // the timeline's (the longest view's)
    int main_view = 0;                           // the layout's large view
    int sound_view = 0;                          // whose sound plays
    SpeedUnit speed_unit = SpeedUnit::KilometresPerHour;
    std::optional<int> camera_utc_offset_min; // known when the names and the GPS agree on a zone
    QString map_tiles;                        // the map's MBTiles file or tile cache folder
    std::int32_t telemetry_shift_ms = 0;      // the data's shift against the pictures, as shown
};

// What the export dialog lets the user choose.
struct ClipChoices {
    ClipLayout layout = ClipLayout::SideBySide;
    ClipQuality quality = ClipQuality::Exact;
    ClipOverlay overlay = ClipOverlay::Off;
    unsigned blur = BlurNothing;
    ClipSound sound = ClipSound::On;
    QString output_path;
};

// Turns what plays, the marks and the dialog's choices into the exporter's request.
class ClipRequestBuilder {
public:
    // The range the marks give: a missing start mark is the timeline's start, a missing end
    // mark its end (no marks: the whole recording or trip).
    struct Range {
        std::uint32_t from_ms = 0;
        std::uint32_t to_ms = 0;
    };
    static Range rangeOf(std::optional<std::uint32_t> start_ms, std::optional<std::uint32_t> end_ms,
                         std::uint32_t duration_ms);

    // The player's views, their lengths and the sound view; the rest is left as it starts.
    static ClipPlayingState playingOf(const RecordingPlayer& player);

    static ClipRequest build(const ClipPlayingState& playing, Range range, const ClipChoices& choices);

    // The camera a view shows, as the file's name (or its track) says: "front", "rear",
    // "interior", … A chaptered recording's view is its front camera.
    static QString roleOf(const ViewSource& view);
    // The camera's clock at the timeline's start, from the first file's name; invalid when
    // the name carries no time.
    static QDateTime timelineStartOf(const ViewSource& first_view);
    // "<first file's name>_clip_<from>_<to>.mp4", times as mm-ss (h-mm-ss past an hour).
    static QString defaultFileName(const ViewSource& first_view, Range range);
    // "01:02:03" or "02:03", with the tenth of a second when it is not 0 ("02:03.4"); the
    // rest of the second is left off.
    static QString timeText(std::uint32_t ms);
};

} // namespace trevano
