#pragma once

#include "core/common/DecimalCommaMode.h"

#include <cstdint>

namespace trevano {

// Process-wide state of the viewer, owned by the main window and handed by reference
// to the controllers that read or write it. Touched on the UI thread only; the
// engine's threads reach it through queued signals.
struct AppState {
    DecimalCommaMode decimal_comma_mode = DecimalCommaMode::Point;
    // Set by the folder choice: the chosen tree holds rear ("_2") files.
    bool rear_files = false;
    // Recordings are single files holding one or two video tracks.
    bool single_file_mode = false;
    // The open single-file recording holds two video tracks.
    bool two_video = false;
    // No folder has been chosen yet (the folder dialog starts in the home folder).
    bool first_folder = true;
    // Continuous play down the file list.
    int32_t list_play_row = 0;
    bool list_play_active = false;
    // Sensor sample shown with the current frame (the lookup that finds it keeps its own
    // place on the player's thread).
    int32_t shown_sample_index = 0;
};

} // namespace trevano
