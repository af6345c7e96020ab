#pragma once

#include "core/common/FfmpegHandles.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

namespace trevano {

class MediaFile;

// Reads the data track of a recording sample by sample, on its own handle of the
// file so it never disturbs playback.
class TextTrackReader {
public:
    TextTrackReader();
    ~TextTrackReader();

    // Starts over on a new file; it is opened at the first read.
    void reset(const QString& path);

    // Copies the next sample (cut to the buffer's size) and its time in ms from the
    // recording start. Returns 0, or -1 when there are no more samples (or no track).
    int read(std::span<std::uint8_t> buffer, std::uint32_t& length, std::uint32_t& time_ms);

private:
    QString path_;
    bool open_attempted_ = false;
    std::unique_ptr<MediaFile> file_;
    PacketPtr packet_;
};

} // namespace trevano
