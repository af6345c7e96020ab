#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// Cameras built on Novatek chips: "2023_0101_120000_001F.MP4", events kept in a read-only
// folder.
class NovatekCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("novatek"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
};

} // namespace trevano
