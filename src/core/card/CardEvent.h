#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace trevano {

// Why a camera kept a recording, as it wrote it beside the recording's files (the car's
// event.json: when, where and what set it off). Every field is kept as plain text; the
// place is a number only when it reads as one on the globe.
struct CardEvent {
    QString timestamp;
    QString city;
    QString reason;
    QString camera;
    std::optional<double> latitude_deg;
    std::optional<double> longitude_deg;

    // A description of at most this size is read; the car writes a few hundred bytes.
    static constexpr qint64 kMaxDescriptionBytes = 64 * 1024;

    // Reads the JSON object; anything that is not one gives nothing, a field of another type
    // than expected is left empty.
    static std::optional<CardEvent> fromJson(const QByteArray& json);
};

} // namespace trevano
