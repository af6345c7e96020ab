#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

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
    // Called on the program's thread once the player that drew here has stopped: the
    // view has nothing to show any more. A sink that keeps no picture ignores it.
    virtual void clearFrame() {}
};

} // namespace trevano
