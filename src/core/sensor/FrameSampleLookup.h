#pragma once

#include <cstdint>

namespace trevano {

// Finds, for the time of each shown frame, the sample slot whose neighbours enclose it:
// slot c matches time t when T(c-1) <= t <= T(c+1). It runs on the player's thread for
// every frame, so it remembers the slot it found last and steps from there; ordinary
// playback costs a few comparisons per frame. A full scan happens only at the start, when
// the remembered slot lies beyond the sample count, or after play time went backwards
// (a seek or the next recording).
//
// Slot 0 and the last slot have one neighbour; they match when t is on the right side of
// it. The full scan tries the inner slots first, so a frame at the very start is given
// slot 1 (whose window includes slot 0's time).
//
// The slot times may be rewritten while a frame is being looked up (the player delivers
// the data track again after it opened the file). The stepping therefore never turns
// around: it moves in one direction only and gives up when the times disagree, so it
// always ends within sample-count steps.
class FrameSampleLookup {
public:
    static constexpr int32_t kNoSample = -1;

    // Looks up the slot for frame_time_ms among sample_count slots. time_at(i) returns the
    // time of slot i in ms. Returns the slot index or kNoSample.
    template <typename TimeAt>
    int32_t find(uint32_t frame_time_ms, int32_t sample_count, const TimeAt& time_at);

    int32_t currentIndex() const { return current_index_; }
    uint32_t lastFrameTimeMs() const { return last_frame_time_ms_; }

    // Forgets the remembered slot: the next lookup scans from the start.
    void reset() {
        current_index_ = kNoSample;
        last_frame_time_ms_ = 0;
    }

private:
    template <typename TimeAt>
    static bool matches(int32_t index, uint32_t t, int32_t sample_count, const TimeAt& time_at);
    template <typename TimeAt> int32_t fullScan(uint32_t t, int32_t sample_count, const TimeAt& time_at);
    template <typename TimeAt>
    int32_t stepFrom(int32_t index, uint32_t t, int32_t sample_count, const TimeAt& time_at);

    int32_t current_index_ = kNoSample;
    uint32_t last_frame_time_ms_ = 0;
};

template <typename TimeAt>
bool FrameSampleLookup::matches(int32_t index, uint32_t t, int32_t sample_count, const TimeAt& time_at) {
    const bool has_lower = index > 0;
    const bool has_upper = index < sample_count - 1;
    if (has_lower && time_at(index - 1) > t)
        return false;
    if (has_upper && time_at(index + 1) < t)
        return false;
    return true;
}

template <typename TimeAt>
int32_t FrameSampleLookup::fullScan(uint32_t t, int32_t sample_count, const TimeAt& time_at) {
    for (int32_t i = 1; i <= sample_count - 2; ++i) {
        if (time_at(i - 1) <= t && t <= time_at(i + 1))
            return i;
    }
    if (matches(0, t, sample_count, time_at))
        return 0;
    if (sample_count > 1 && matches(sample_count - 1, t, sample_count, time_at))
        return sample_count - 1;
    return kNoSample;
}

template <typename TimeAt>
int32_t FrameSampleLookup::stepFrom(int32_t index, uint32_t t, int32_t sample_count, const TimeAt& time_at) {
    enum class Direction { None, Down, Up };
    Direction direction = Direction::None;
    // Each turn moves one slot in a fixed direction inside [0, sample_count - 1], so the
    // loop runs at most sample_count times whatever the times read.
    while (true) {
        if (matches(index, t, sample_count, time_at))
            return index;
        const bool has_lower = index > 0;
        if (has_lower && time_at(index - 1) > t) {
            // Times out of order here: no slot for this frame.
            if (time_at(index - 1) > time_at(index) || direction == Direction::Up)
                return kNoSample;
            direction = Direction::Down;
            --index;
        } else {
            // The upper neighbour lies before t (matches() failed on that side).
            if (direction == Direction::Down || index + 1 > sample_count - 1)
                return kNoSample;
            direction = Direction::Up;
            ++index;
        }
    }
}

template <typename TimeAt>
int32_t FrameSampleLookup::find(uint32_t frame_time_ms, int32_t sample_count, const TimeAt& time_at) {
    if (frame_time_ms < last_frame_time_ms_)
        current_index_ = kNoSample;
    last_frame_time_ms_ = frame_time_ms;
    if (sample_count <= 0)
        return kNoSample;

    int32_t found = kNoSample;
    if (current_index_ == kNoSample || current_index_ > sample_count - 1)
        found = fullScan(frame_time_ms, sample_count, time_at);
    else
        found = stepFrom(current_index_, frame_time_ms, sample_count, time_at);
    if (found != kNoSample)
        current_index_ = found;
    return found;
}

} // namespace trevano
