#pragma once

#include "engine/FrameSink.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdint>

// A frame sink for tests: remembers how many pictures arrived and the last one's time.
namespace trevano::test {

class CountingFrameSink final : public FrameSink {
public:
    QSize frameSize() const override { return QSize(64, 48); }
    void presentFrame(const QImage& frame, std::int64_t time_ms) override {
        QMutexLocker lock(&mutex_);
        last_frame_ = frame;
        last_time_ms_ = time_ms;
        ++frames_;
    }
    int frames() const {
        QMutexLocker lock(&mutex_);
        return frames_;
    }
    std::int64_t lastTimeMs() const {
        QMutexLocker lock(&mutex_);
        return last_time_ms_;
    }

private:
    mutable QMutex mutex_;
    QImage last_frame_;
    std::int64_t last_time_ms_ = -1;
    int frames_ = 0;
};

} // namespace trevano::test
