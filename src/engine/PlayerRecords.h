#pragma once

// The records the players of a recording exchange with the program.

#include <QString>

#include <cstdint>
#include <vector>

namespace trevano {

// Where a recording, or one of its views, stands.
enum class PlaybackState {
    Idle,    // nothing open
    Opening, // opened, waiting for every view's first picture
    Playing,
    Paused,
    Ended, // halted by itself at the end of the content
};

// How a seek lands.
enum class SeekMode {
    NearestKeyframe,
    ExactFrame,
};

enum class VideoTrackChoice {
    FirstVideoTrack,
    SecondVideoTrack, // single-file recordings carry the rear view as a second track
};

// One file of a view that a camera cut into several files one after another (a drive
// kept as one-, three- or five-minute files), with its length from the file's header.
struct ViewPart {
    QString path;
    std::uint32_t duration_ms = 0;

    bool operator==(const ViewPart&) const = default;
};

// One view of a recording (front, rear, cabin, side): a file and which of its video tracks.
// A view of a trip plays its parts one after another as one timeline; path is then the
// first part's.
struct ViewSource {
    QString path;
    VideoTrackChoice video_track = VideoTrackChoice::FirstVideoTrack;
    std::vector<ViewPart> parts;

    bool operator==(const ViewSource&) const = default;
};

// Whether a recording plays when its first view cannot be played. A file opened by
// itself needs it; a pair chosen from the folder list still shows the rear view of a
// damaged front file.
enum class FirstViewRule { Required, MayBeMissing };

// Whether a view plays its file's sound; one view of a recording does.
enum class SoundChoice { Silent, WithSound };

struct ViewStatus {
    PlaybackState state = PlaybackState::Idle;
    std::uint32_t position_ms = 0;
};

struct ContentDetail {
    int width = 0;
    int height = 0;
    double frames_per_second = 0;
    int video_track_count = 0;
    bool has_audio = false;
    bool has_text_track = false;
};

struct ViewInfo {
    ViewSource source;
    std::uint32_t duration_ms = 0;
    ContentDetail detail;
};

// A recording as opened: its length is the longest view's.
struct RecordingInfo {
    std::uint32_t duration_ms = 0;
    std::vector<ViewInfo> views; // in the order given; a view left out has no duration
};

// Why a view halted before the end of its content: the file could not be read to
// its end. The view shows what it read, halts there and reports the failure.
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

} // namespace trevano
