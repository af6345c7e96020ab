#pragma once

#include "core/card/CardEvent.h"

#include <QString>

#include <optional>

namespace trevano {

// What a file beside a recording holds.
enum class CardSideKind {
    Data,             // GPS log, sensor log, thumbnail, low-resolution copy: listed with the recording
    EventDescription, // why the recording was kept: read and shown as the recording's event
};

// A file that is no recording itself but belongs to one (a GPS log, a thumbnail, the car's
// event description).
struct CardSideFile {
    QString relative_path;
    QString layout;
    QString side_key; // the recording whose files carry the same key owns it
    CardSideKind kind = CardSideKind::Data;
    std::optional<CardEvent> event; // for EventDescription, when it read
};

} // namespace trevano
