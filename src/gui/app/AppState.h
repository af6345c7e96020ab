#pragma once

#include "core/common/DecimalCommaMode.h"
#include "core/library/LibraryFlags.h"

#include <cstdint>

namespace trevano {

// Process-wide state of the viewer, owned by the main window and handed by reference
// to the controllers that read or write it. Touched on the UI thread only; the
// engine's threads reach it through queued signals. The folder choice's flags
// (rear files, single-file mode, first folder) come from LibraryFlags.
struct AppState : LibraryFlags {
    DecimalCommaMode decimal_comma_mode = DecimalCommaMode::Point;
    // The open single-file recording holds two video tracks.
    bool two_video = false;
    // A network connection was alive at start-up, so the map page is shown.
    bool map_enabled = false;
    // Continuous play down the file list.
    int32_t list_play_row = 0;
    bool list_play_active = false;
    int32_t playback_speed_percent = 100;
    // Sensor sample shown with the current frame.
    int32_t current_sample_index = -1;
    uint32_t last_frame_time_ms = 0;
    int32_t shown_sample_index = 0;
};

} // namespace trevano
