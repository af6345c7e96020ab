#pragma once

// The records a player exchanges with its controller. They keep the fields and
// validity masks the recorder software has always used, as typed structs.

#include <QString>

#include <cstdint>
#include <functional>

namespace trevano {

class FrameSink;

enum class PlayerStatusCode : std::uint32_t {
    Idle = 0,    // not started
    Opening = 1, // started, first picture not shown yet
    Paused = 2,  // paused by the controller
    Ended = 3,   // halted by itself at the end of the content
    Playing = 7,
};

// How a seek lands. The controller passes 0 or -1.
enum class SeekMode : std::int32_t {
    NearestKeyframe = 0,
    ExactFrame = -1,
};

enum class VideoTrackChoice : std::int32_t {
    FirstVideoTrack = 0,
    SecondVideoTrack = 1, // single-file recordings carry the rear view as a second track
};

struct VideoParameters {
    static constexpr std::uint32_t kOutputModeValid = 0x1;
    static constexpr std::uint32_t kViewValid = 0x2;
    static constexpr std::uint32_t kScaleToViewValid = 0x4;

    std::uint32_t valid_mask = 0;
    std::int32_t output_mode = 0;     // the program writes 1; kept for the controller's bookkeeping
    FrameSink* view = nullptr;        // where shown pictures go; must outlive the playback
    std::int32_t scale_to_view = 0;   // the program writes 1; pictures are always fitted to the view
};

struct AudioParameters {
    static constexpr std::uint32_t kOutputKindValid = 0x1;
    static constexpr std::uint32_t kVolumeValid = 0x2;
    static constexpr std::uint32_t kFullVolume = 0xFFFFFFFFu;

    std::uint32_t valid_mask = 0;
    std::int32_t output_kind = 0; // the program writes 2
    // High 16 bits 0xFFFF, low 16 bits the level 0..65535; -1 (all bits set) is full volume.
    std::uint32_t volume = kFullVolume;
};

struct StartParameters {
    QString path;
    std::int32_t display_index = 0; // 0: the main player (plays sound), 1: the second player
    VideoTrackChoice video_track = VideoTrackChoice::FirstVideoTrack;
};

struct PlayerStatus {
    PlayerStatusCode code = PlayerStatusCode::Idle;
    std::uint32_t position_ms = 0;
};

struct ContentInfo {
    std::uint32_t duration_ms = 0;
};

struct ContentDetail {
    int width = 0;
    int height = 0;
    double frames_per_second = 0;
    int video_track_count = 0;
    bool has_audio = false;
    bool has_text_track = false;
};

// Why a player halted before the end of its content: the file could not be read to
// its end. The player shows what it read, halts there and reports the failure.
enum class PlaybackFailureKind {
    None,
    CutShort,  // the data ends early: the file shrank while it played, or lacks data its index lists
    ReadError, // reading failed (a card pulled out, a failing medium)
};

struct PlaybackFailure {
    PlaybackFailureKind kind = PlaybackFailureKind::None;
    QString reason;               // for the user, without the file name
    std::uint32_t reached_ms = 0; // where the readable content ends
    std::uint32_t duration_ms = 0;

    bool failed() const { return kind != PlaybackFailureKind::None; }
};

// What the per-frame callback receives: the time of the picture just shown.
struct ShownFrameRecord {
    std::uint32_t time_ms = 0;
};

using PlayerCallback = std::function<void(void* user_data)>;
using FrameCallback = std::function<void(const ShownFrameRecord&)>;

struct OpenParameters {
    PlayerCallback open_callback;   // once per start, when the first picture is shown
    PlayerCallback stop_callback;   // when playback halts by itself at the end
    PlayerCallback status_callback; // about every 100 ms while started
    // When playback halts early because the file could not be read to its end (instead
    // of the stop callback); PlayerEngine::failure() says why.
    PlayerCallback failure_callback;
    void* user_data = nullptr;
};

} // namespace trevano
