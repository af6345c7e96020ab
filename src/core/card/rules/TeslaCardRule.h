#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// Tesla cars' USB drive: "TeslaCam/SavedClips/<event>/2023-01-01_12-00-00-front.mp4", one
// file per camera and minute, the event's description beside the clips.
class TeslaCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("tesla"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
    std::optional<CardSideFile> readSideFile(const QString& relative_path) const override;

    // Whether a file's name is a camera clip's as the car names it
    // ("2023-01-01_12-00-00-front.mp4"), wherever the file lies.
    static bool isClipName(const QString& file_name);
};

} // namespace trevano
