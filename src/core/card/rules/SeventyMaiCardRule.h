#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// 70mai cameras: "Normal/NO20230101-120000-000001F.MP4", events and parking in folders of
// their own.
class SeventyMaiCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("70mai"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
};

} // namespace trevano
