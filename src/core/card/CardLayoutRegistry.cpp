#include "core/card/CardLayoutRegistry.h"

#include "core/card/rules/BlackVueCardRule.h"
#include "core/card/rules/GoProCardRule.h"
#include "core/card/rules/NovatekCardRule.h"
#include "core/card/rules/SeventyMaiCardRule.h"
#include "core/card/rules/TeslaCardRule.h"
#include "core/card/rules/ThinkwareCardRule.h"
#include "core/card/rules/TrevanoCardRule.h"

namespace trevano {

CardLayoutRegistry::CardLayoutRegistry(std::vector<std::unique_ptr<CardLayoutRule>> rules)
    : m_rules(std::move(rules)) {}

const CardLayoutRegistry& CardLayoutRegistry::standard() {
    static const CardLayoutRegistry registry = [] {
        // Each rule wants its own folder or a pattern no other make writes, so the order
        // matters only for the recorder's loose names: they are asked first, as on its own
        // card they are the common case.
        std::vector<std::unique_ptr<CardLayoutRule>> rules;
        rules.push_back(std::make_unique<TrevanoCardRule>());
        rules.push_back(std::make_unique<NovatekCardRule>());
        rules.push_back(std::make_unique<BlackVueCardRule>());
        rules.push_back(std::make_unique<SeventyMaiCardRule>());
        rules.push_back(std::make_unique<ThinkwareCardRule>());
        rules.push_back(std::make_unique<TeslaCardRule>());
        rules.push_back(std::make_unique<GoProCardRule>());
        return CardLayoutRegistry(std::move(rules));
    }();
    return registry;
}

std::optional<CardFile> CardLayoutRegistry::read(const QString& relative_path) const {
    for (const auto& rule : m_rules) {
        if (std::optional<CardFile> file = rule->read(relative_path)) {
            file->layout = rule->name();
            file->join = rule->viewJoin();
            return file;
        }
    }
    for (const auto& rule : m_rules) {
        if (std::optional<CardFile> file = rule->readUnclaimed(relative_path)) {
            file->layout = rule->name();
            file->join = rule->viewJoin();
            return file;
        }
    }
    return std::nullopt;
}

std::optional<CardSideFile> CardLayoutRegistry::readSideFile(const QString& relative_path) const {
    for (const auto& rule : m_rules) {
        if (std::optional<CardSideFile> side = rule->readSideFile(relative_path)) {
            side->layout = rule->name();
            return side;
        }
    }
    return std::nullopt;
}

QStringList CardLayoutRegistry::names() const {
    QStringList names;
    for (const auto& rule : m_rules)
        names << rule->name();
    return names;
}

} // namespace trevano
