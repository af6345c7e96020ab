#pragma once

#include <QString>

namespace trevano {

// "what: FFmpeg's words for code", for messages about a failed FFmpeg call.
QString ffmpegErrorText(const char* what, int code);

} // namespace trevano
