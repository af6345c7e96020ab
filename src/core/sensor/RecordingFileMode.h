#pragma once

namespace trevano {

// How the open recording is stored: a front "_1.mp4" and rear "_2.mp4" pair, or one file
// that may carry both views (then the sensor track reader reports whether it holds two
// video tracks).
enum class RecordingFileMode { TwoFile, SingleFile };

} // namespace trevano
