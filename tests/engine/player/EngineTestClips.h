#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace trevano {

// Recordings written by the project's recording writer for the player tests.
struct EngineTestClips {
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kDurationMs = 3000;
    static constexpr int kLongDurationMs = 10'000;

    QString single;      // one 320x240 view with sound and the data track
    QString two_tracks;  // one file, front 320x240 and rear 192x144 as two video tracks
    QString front;       // a front/rear pair of separate files
    QString rear;
    QString short_clip;  // one second, for the end of playback
    QString long_sound;  // ten seconds of a small view with sound, for the sound output
    QString truncated;   // the single clip cut in half (its index is lost)
    QString sensor_only; // an MP4 with the data track and no video
    QString not_video;   // a text file
    QString empty;       // a file of no bytes
    QString directory;   // a folder named like a recording
    QString fifo;        // a named pipe named like a recording
    QString missing;

    struct TextSample {
        std::uint32_t time_ms;
        QByteArray bytes;
    };
    std::vector<TextSample> text_samples; // what the single clip's data track holds

    // Writes all clips into folder; false with a reason on failure.
    bool write(const QString& folder, QString* error);

    // Time of the picture that shows time_ms, as the player reports it.
    static std::uint32_t frameTimeAt(std::uint32_t time_ms);
};

} // namespace trevano
