/*
 * Finds faces and plates by asking the vision module for a finder at construction. When the module
 * cannot be loaded, its reason stays in m_error, isReady() reports it and detect() finds nothing.
 */
#include "export/FaceAndPlateDetector.h"

#include "export/VisionModule.h"

namespace trevano {

QString FaceAndPlateDetector::cascadeFolder() {
    return QStringLiteral(TREVANO_CASCADE_DIR);
}

FaceAndPlateDetector::FaceAndPlateDetector(unsigned targets, const QString& cascade_folder,
                                           const QString& face_cascade, const QString& plate_cascade) {
    if (const VisionFunctions* vision = VisionModule::functions(&m_error))
        m_finder = vision->make_finder(targets, cascade_folder, face_cascade, plate_cascade);
}

FaceAndPlateDetector::~FaceAndPlateDetector() = default;

bool FaceAndPlateDetector::isReady(QString* error) const {
    if (m_finder)
        return m_finder->isReady(error);
    if (error)
        *error = m_error;
    return false;
}

std::vector<BlurBox> FaceAndPlateDetector::detect(const QImage& picture) {
    // With no finder this returns an empty list rather than failing, so callers should check
    // isReady() first.
    return m_finder ? m_finder->find(picture) : std::vector<BlurBox>();
}

} // namespace trevano
