#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// BlackVue cameras: "Record/20230101_120000_NF.mp4", the GPS and acceleration logs beside
// each minute ("…_N.gps", "…_N.3gf").
class BlackVueCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("blackvue"); }
    std::optional<CardFile> read(const QString& relative_path) const override;
    std::optional<CardSideFile> readSideFile(const QString& relative_path) const override;
};

} // namespace trevano
