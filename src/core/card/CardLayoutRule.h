#pragma once

#include "core/card/CardFile.h"
#include "core/card/CardSideFile.h"

#include <QString>

#include <optional>

namespace trevano {

// One camera make's layout of its card: how it names its files and the folders it keeps
// them in. A rule recognises a file by its name and its folder together, reads only the
// path (never the file) and holds no state: one instance serves every card.
//
// To add a make: derive from this class in core/card/rules and list it in
// CardLayoutRegistry::standard().
class CardLayoutRule {
public:
    virtual ~CardLayoutRule() = default;

    // The short name the scan prints ("novatek", "tesla", …).
    virtual QString name() const = 0;
    // How this camera's views and chapters are joined into one recording.
    virtual CardViewJoin viewJoin() const { return CardViewJoin::SameStart; }
    // The file at this path relative to the card's folder ('/'-separated) as this camera's
    // recording, or nothing when the camera would not have named or placed it so.
    virtual std::optional<CardFile> read(const QString& relative_path) const = 0;
    // A file no rule reads, as this camera's recording all the same, or nothing: the last
    // word on loose names (the recorder's kind words without a time). Asked after every
    // rule's read().
    virtual std::optional<CardFile> readUnclaimed(const QString& /*relative_path*/) const { return {}; }
    // The file as a side file this camera writes beside its recordings, or nothing.
    virtual std::optional<CardSideFile> readSideFile(const QString& /*relative_path*/) const { return {}; }

protected:
    CardLayoutRule() = default;
};

} // namespace trevano
