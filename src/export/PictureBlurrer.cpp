#include "export/PictureBlurrer.h"

namespace trevano {

struct PictureBlurrer::Detectors {};

PictureBlurrer::PictureBlurrer(unsigned /*targets*/) {}
PictureBlurrer::~PictureBlurrer() = default;

bool PictureBlurrer::isReady(QString* error) const {
    if (error)
        *error = QStringLiteral("Blurring is not available yet");
    return false;
}

void PictureBlurrer::blur(QImage&) {}

BlurStatistics PictureBlurrer::statistics() const {
    return m_statistics;
}

} // namespace trevano
