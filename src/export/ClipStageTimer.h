#pragma once

#include <ctime>

namespace trevano {

// Times a stage of an export by the CPU time of the thread that runs it: on a machine
// shared with other work, wall time would count whatever else ran meanwhile.
class ClipStageTimer {
public:
    ClipStageTimer()
        : m_start_ms(threadCpuMs()) {}

    double elapsedMs() const { return threadCpuMs() - m_start_ms; }

    static double threadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

private:
    double m_start_ms;
};

} // namespace trevano
