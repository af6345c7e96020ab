#pragma once

#include <QString>

namespace trevano {

// The playback speed in steps of 10 % from 50 % (step -5) to 150 % (step 5), and the
// two speed pictures that show it.
class SpeedStep {
public:
    static constexpr int kMinimum = -5;
    static constexpr int kMaximum = 5;

    int step() const { return step_; }
    int percent() const { return 100 + 10 * step_; }

    // False when already at the limit (nothing changes).
    bool slower();
    bool faster();
    void reset() { step_ = 0; }

    // The large picture; empty at 100 %, where it is hidden.
    QString largePicture() const;
    QString smallPicture() const;

private:
    int step_ = 0;
};

} // namespace trevano
