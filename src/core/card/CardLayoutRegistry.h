#pragma once

#include "core/card/CardLayoutRule.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace trevano {

// The layout rules of every camera make the scan knows, asked in a fixed order: the first
// rule that reads a path as its recording (or side file) names it; a path none reads is
// then offered to each rule's readUnclaimed() in the same order.
//
//     if (const auto file = CardLayoutRegistry::standard().read(QStringLiteral("Record/…_NF.mp4")))
//         show(file->layout, file->start_time);
class CardLayoutRegistry {
public:
    explicit CardLayoutRegistry(std::vector<std::unique_ptr<CardLayoutRule>> rules);

    static const CardLayoutRegistry& standard();

    // The file with its layout's name and way of joining views set.
    std::optional<CardFile> read(const QString& relative_path) const;
    std::optional<CardSideFile> readSideFile(const QString& relative_path) const;

    // The rules' short names in the order they are asked.
    QStringList names() const;

private:
    std::vector<std::unique_ptr<CardLayoutRule>> m_rules;
};

} // namespace trevano
