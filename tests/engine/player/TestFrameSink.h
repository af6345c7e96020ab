#pragma once

#include "engine/FrameSink.h"

#include <QImage>

#include <cstdint>
#include <mutex>

namespace trevano {

// A frame sink for tests: keeps the last picture and counts what arrives.
class TestFrameSink : public FrameSink {
public:
    explicit TestFrameSink(QSize size = QSize(160, 120))
        : size_(size)
    {
    }

    QSize frameSize() const override
    {
        std::lock_guard lock(mutex_);
        return size_;
    }

    // As a view that the user resizes.
    void setFrameSize(QSize size)
    {
        std::lock_guard lock(mutex_);
        size_ = size;
    }

    void presentFrame(const QImage& frame, std::int64_t time_ms) override
    {
        std::lock_guard lock(mutex_);
        last_ = frame;
        last_time_ms_ = time_ms;
        ++count_;
    }

    QImage lastFrame() const
    {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int count() const
    {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    mutable std::mutex mutex_;
    QSize size_;
    QImage last_;
    std::int64_t last_time_ms_ = -1;
    int count_ = 0;
};

} // namespace trevano
