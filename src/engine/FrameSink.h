#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>

namespace trevano {

// Where a player delivers its pictures. Both functions are called on the player's
// own threads; an implementation that belongs to the UI must hand the picture over
// thread-safely and never touch widgets from these calls.
class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Size the next picture is converted to; an empty size skips the conversion.
    virtual QSize frameSize() const = 0;
    virtual void presentFrame(const QImage& frame, std::int64_t time_ms) = 0;
    // Converts the picture just presented again, at the recording's own size and the
    // same brightness, when called (on any thread, any number of times, also after
    // the player has moved on). Playback converts only to the view's size; printing
    // asks for the full picture now and then, so it is made only then.
    using FullSizeConversion = std::function<QImage()>;
    // As presentFrame, with the means to have the same picture at full size. A sink
    // that never needs it takes the plain picture.
    virtual void presentFrameWithFullSize(const QImage& frame, std::int64_t time_ms,
                                          FullSizeConversion full_size) {
        (void)full_size;
        presentFrame(frame, time_ms);
    }
    // Called on the program's thread once the player that drew here has stopped: the
    // view has nothing to show any more. A sink that keeps no picture ignores it.
    virtual void clearFrame() {}
};

} // namespace trevano
