#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace trevano {

// Axis order of every per-axis array: X (quick start and stop), Y (quick turns),
// Z (up and down movement).
inline constexpr int kEcoAxisCount = 3;

// The G-sensor figures of one recording.
struct EcoFileFigures {
    QString fname;
    // Mean of the absolute accelerations, in g.
    std::array<double, kEcoAxisCount> mean_abs_g{};
    // Samples whose absolute acceleration is strictly greater than the threshold.
    std::array<std::int64_t, kEcoAxisCount> violation_count{};
};

// What one Make Report computes over the library.
struct EcoReportFigures {
    std::array<double, kEcoAxisCount> thresholds_g{};
    QList<EcoFileFigures> files;
    // Sum over files of each file's mean, and total violations, per axis.
    std::array<double, kEcoAxisCount> mean_sum_g{};
    std::array<std::int64_t, kEcoAxisCount> violation_total{};

    bool isEmpty() const { return files.isEmpty(); }
    int fileCount() const { return int(files.size()); }
    // The mean over files of each file's mean (not the mean over all samples); 0 without files.
    double averageOverFiles(int axis) const {
        return files.isEmpty() ? 0.0 : mean_sum_g[axis] / files.size();
    }
    std::int64_t totalViolations() const {
        return violation_total[0] + violation_total[1] + violation_total[2];
    }
};

} // namespace trevano
