#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// Thinkware cameras: "cont_rec/REC_2023_01_01_12_00_00_F.MP4", one folder per kind.
class ThinkwareCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("thinkware"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
};

} // namespace trevano
