#pragma once

namespace trevano {

// Limits FFmpeg's own log output to errors; the encoders otherwise print their statistics
// for every file written. Process-wide, so programs call it once at start.
void quietMediaLibraryLog();

} // namespace trevano
