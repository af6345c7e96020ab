#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// GoPro cameras: a long recording split into chapters ("GH011234.MP4", "GH021234.MP4"),
// joined by the recording number; the names carry no time.
class GoProCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("gopro"); }
    CardViewJoin viewJoin() const override { return CardViewJoin::Chapters; }
    std::optional<CardFile> read(const QString& relative_path) const override;
    std::optional<CardSideFile> readSideFile(const QString& relative_path) const override;
};

} // namespace trevano
