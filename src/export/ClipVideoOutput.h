#pragma once

#include "core/common/FfmpegHandles.h"
#include "core/recording/H264TrackEncoder.h"
#include "core/recording/RecordingOptions.h"
#include "export/ClipHandoffQueue.h"
#include "export/Mp4StreamWriter.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace trevano {

class ClipSoundTrack;

// How an output's encoder is set up: fast enough to keep up with the pictures on a
// two-core machine, sharp enough to read number plates that were not blurred. superfast
// rather than veryfast: a camera's real pictures cost x264 two to three times what the
// test scenes do, and a 1080p + 720p pair side by side is over four million pixels a frame.
struct ClipEncoderSettings {
    QByteArray preset = "superfast";
    int constant_rate_factor = 22;
    int thread_count = 2;
    // Frame threads: a file is written, so a packet may come out a few pictures late, and
    // the threads no longer wait for the slowest slice of each picture (measured: 4-7 % less
    // processor time for a 1080p + 720p pair side by side, and a 2 % smaller file).
    bool sliced_threads = false;
    int keyframe_interval_s = 1; // as the recorder writes: exact seeking stays quick
};

// Time spent per stage of an output, summed over the clip.
struct ClipOutputCosts {
    double convert_ms = 0; // RGB to YUV 4:2:0
    double encode_ms = 0;  // H.264 (wall time: x264's threads work while this one waits)
    double write_ms = 0;   // into the file
    std::int64_t frames = 0;
};

// One MP4 file of a clip: its pictures encoded with H.264 on a thread of its own (fed
// through a small queue), the clip's sound and data samples written between them in time
// order. The file is written under a temporary name and put in place by commit().
//
//     ClipVideoOutput out;
//     if (!out.open(path, size, 30, settings, &sound, &data, &camm, duration_ms, &error)) ...
//     for (...) if (!out.push(canvas)) return fail(out.error());
//     if (!out.complete(&error) || !out.commit(&error)) ...
class ClipVideoOutput {
public:
    ClipVideoOutput();
    ~ClipVideoOutput();
    ClipVideoOutput(const ClipVideoOutput&) = delete;
    ClipVideoOutput& operator=(const ClipVideoOutput&) = delete;

    // sound, data_samples and camm_samples may be null or empty (no such track); they must
    // outlive the output. Sample times count from the clip's start (data and motion:
    // milliseconds). The motion track ('camm') goes after the recorder's data track.
    bool open(const QString& path, const QSize& size, int frames_per_second,
              const ClipEncoderSettings& settings, const ClipSoundTrack* sound,
              const std::vector<SensorSample>* data_samples, const std::vector<SensorSample>* camm_samples,
              std::uint32_t clip_duration_ms, QString* error);

    // Hands on the next picture (the output's size; RGB32 or YUV 4:2:0). False once the
    // output failed (error() says why) or was abandoned.
    bool push(QImage picture);
    bool push(FramePtr picture);

    // Encodes what is queued, flushes the encoder, writes the rest of the sound and data
    // and completes the file (still under its temporary name).
    bool complete(QString* error);
    bool commit(QString* error);
    // Stops at once and removes the temporary file.
    void abandon();

    QString error() const;
    ClipOutputCosts costs() const;
    QString path() const { return m_path; }

private:
    struct Item {
        QImage rgb;
        FramePtr yuv;
    };
    void run();
    bool encodeItem(Item& item);
    bool writePackets(std::vector<EncodedPacket>& packets);
    // Sound and data samples that start before until_us (from the clip's start).
    bool writeSideSamples(std::int64_t until_us);
    void setError(const QString& error);
    void stopThread();

    QString m_path;
    QSize m_size;
    int m_frames_per_second = 30;
    std::uint32_t m_clip_duration_ms = 0;
    H264TrackEncoder m_encoder;
    Mp4StreamWriter m_writer;
    int m_video_track = -1;
    int m_sound_track = -1;
    int m_data_track = -1;
    int m_camm_track = -1;
    const ClipSoundTrack* m_sound = nullptr;
    const std::vector<SensorSample>* m_data = nullptr;
    const std::vector<SensorSample>* m_camm = nullptr;
    std::size_t m_next_sound = 0;
    std::size_t m_next_data = 0;
    std::size_t m_next_camm = 0;
    std::int64_t m_next_index = 0;
    ScaleContextPtr m_scaler;

    ClipHandoffQueue<Item> m_queue{3};
    std::thread m_thread;
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex; // guards m_error and m_costs
    QString m_error;
    ClipOutputCosts m_costs;
};

} // namespace trevano
