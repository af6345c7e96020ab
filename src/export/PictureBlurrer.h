#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

namespace trevano {

// What blurring did over an export, for the command line and the benchmark.
struct BlurStatistics {
    std::uint64_t frames = 0;
    std::uint64_t detection_runs = 0;
    std::uint64_t faces_found = 0; // detections, summed over the runs
    std::uint64_t plates_found = 0;
    double detect_ms = 0; // time spent finding, summed
    double blur_ms = 0;   // time spent blurring, summed
};

// Finds faces and number plates in one view's pictures and blurs them (Gaussian, with a
// margin). Detection runs on a smaller copy every few frames; between runs the regions
// are carried along so a blurred place does not flicker. One blurrer per view, its
// pictures given in order. Detection can miss: the dialog says so.
class PictureBlurrer {
public:
    // targets: BlurTarget flags (ClipRequest.h).
    explicit PictureBlurrer(unsigned targets);
    ~PictureBlurrer();
    PictureBlurrer(const PictureBlurrer&) = delete;
    PictureBlurrer& operator=(const PictureBlurrer&) = delete;

    // Whether the detectors could be loaded; *error says which file is missing when not.
    bool isReady(QString* error) const;
    // Blurs the picture in place (Format_RGB32, Format_ARGB32 or Format_RGB888).
    void blur(QImage& picture);
    BlurStatistics statistics() const;

private:
    struct Detectors;
    std::unique_ptr<Detectors> m_detectors;
    BlurStatistics m_statistics;
};

} // namespace trevano
