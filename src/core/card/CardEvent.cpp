#include "core/card/CardEvent.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace trevano {

namespace {

QString text(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 12);
    return {};
}

// The car writes the place as text ("37.7749"); a number is taken as well.
std::optional<double> degrees(const QJsonObject& object, const char* key, double limit_deg) {
    const QJsonValue value = object.value(QLatin1String(key));
    bool ok = value.isDouble();
    const double number = ok ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number) || std::fabs(number) > limit_deg)
        return std::nullopt;
    return number;
}

} // namespace

std::optional<CardEvent> CardEvent::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    CardEvent event;
    event.timestamp = text(object, "timestamp");
    event.city = text(object, "city");
    event.reason = text(object, "reason");
    event.camera = text(object, "camera");
    event.latitude_deg = degrees(object, "est_lat", 90.0);
    event.longitude_deg = degrees(object, "est_lon", 180.0);
    // Both halves of a place or neither: half a position would be drawn somewhere wrong.
    if (!event.latitude_deg || !event.longitude_deg) {
        event.latitude_deg.reset();
        event.longitude_deg.reset();
    }
    return event;
}

} // namespace trevano
