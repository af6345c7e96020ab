#pragma once

#include "export/PlaceFinder.h"

#include <memory>

namespace trevano {

// Finds faces and number plates with OpenCV's cascades (Debian's opencv-data) on a grey
// copy of the picture shrunk to at most kDetectWidth_px (plates: a little wider, and their
// larger sizes in a copy half as large): the cascades find the sizes that matter on a road
// at that width, in a fraction of the time.
class CascadePlaceFinder : public PlaceFinder {
public:
    static constexpr int kDetectWidth_px = 640;

    // targets: BlurTarget flags. The cascades are the files face_cascade and plate_cascade
    // of cascade_folder.
    CascadePlaceFinder(unsigned targets, const QString& cascade_folder, const QString& face_cascade,
                       const QString& plate_cascade);
    ~CascadePlaceFinder() override;
    CascadePlaceFinder(const CascadePlaceFinder&) = delete;
    CascadePlaceFinder& operator=(const CascadePlaceFinder&) = delete;

    bool isReady(QString* error) const override;
    std::vector<BlurBox> find(const QImage& picture) override;

private:
    struct Cascades;
    std::unique_ptr<Cascades> m_cascades;
    QString m_error;
};

} // namespace trevano
