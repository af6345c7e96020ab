#pragma once

#include "core/card/CardLayoutRule.h"

namespace trevano {

// The recorder's own names ("evt_141023_100100_1.mp4"), read by RecordingName, so the card
// scan and the viewer's file list take the same files and pair them the same way: a file
// is the recorder's when its name holds ".mp4" and a kind word ("ini", "rec", "evt",
// "emg"); "_2.mp4" without "_1.mp4" marks the rear view; the views of one recording share
// their pair stem (RecordingName::pairStem) in one folder. Names with the recorder's time
// stamp are read first of all makes; a name with a kind word and no stamp is the
// recorder's only when no other make reads it (it has no start time then).
class TrevanoCardRule final : public CardLayoutRule {
public:
    QString name() const override { return QStringLiteral("trevano"); }
    CardViewJoin viewJoin() const override { return CardViewJoin::SameName; }
    std::optional<CardFile> read(const QString& relative_path) const override;
    std::optional<CardFile> readUnclaimed(const QString& relative_path) const override;

private:
    static std::optional<CardFile> readName(const QString& relative_path);
};

} // namespace trevano
