#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// The recorder's own names ("evt_141023_100100_1.mp4"): read by RecordingName, so the card
// scan and the file list agree on every name.
class TrevanoCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("trevano"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
};

} // namespace trevano
