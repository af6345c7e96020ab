#include "core/library/SearchEventCondition.h"

#include "core/common/DisplayName.h"
#include "core/events/DrivingEventNames.h"
#include "core/sensor/SensorUnits.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace trevano {

namespace {

QString kindNames() {
    QStringList names;
    for (const DrivingEventKind kind : DrivingEventNames::allKinds())
        names << DrivingEventNames::kindName(kind);
    return names.join(QStringLiteral(", "));
}

} // namespace

std::optional<QList<SearchEventCondition>> SearchEventCondition::parseList(const QString& text,
                                                                           QString* error) {
    static const QRegularExpression kMinimum(
        QStringLiteral("^\\s*(\\d{1,6}(?:\\.\\d+)?|\\.\\d+)\\s*(kmh|km/h|mph|g|s)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<SearchEventCondition> conditions;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& part : parts) {
        const QString kind_text = part.section(QLatin1Char(':'), 0, 0).trimmed();
        const std::optional<DrivingEventKind> kind = DrivingEventNames::kindFromName(kind_text);
        if (!kind) {
            *error = QStringLiteral("'%1' is not a kind of event (%2)")
                         .arg(DisplayName::singleLine(kind_text), kindNames());
            return std::nullopt;
        }
        SearchEventCondition condition;
        condition.kind = *kind;
        if (part.contains(QLatin1Char(':'))) {
            const QString minimum = part.section(QLatin1Char(':'), 1);
            const QRegularExpressionMatch m = kMinimum.match(minimum);
            const QString unit = m.captured(2).toLower();
            const bool speed = *kind == DrivingEventKind::Speeding;
            const bool seconds = *kind == DrivingEventKind::Stop || *kind == DrivingEventKind::GpsLost;
            const bool unit_fits = unit.isEmpty() || (speed && unit != QLatin1String("g") && unit != QLatin1String("s")) ||
                                   (seconds && unit == QLatin1String("s")) ||
                                   (!speed && !seconds && unit == QLatin1String("g"));
            if (!m.hasMatch() || !unit_fits) {
                *error = QStringLiteral("the least %1 must be a number of %2, not '%3'")
                             .arg(DrivingEventNames::kindName(*kind),
                                  speed     ? QStringLiteral("km/h (or mph after it)")
                                  : seconds ? QStringLiteral("seconds")
                                            : QStringLiteral("g"),
                                  DisplayName::singleLine(minimum.trimmed()));
                return std::nullopt;
            }
            double value = m.captured(1).toDouble();
            if (unit == QLatin1String("mph"))
                value *= SensorUnits::kKilometresPerMile;
            condition.min_peak = value;
        }
        conditions << condition;
    }
    return conditions;
}

QString SearchEventCondition::listText(const QList<SearchEventCondition>& conditions) {
    QStringList parts;
    for (const SearchEventCondition& condition : conditions) {
        QString part = DrivingEventNames::kindName(condition.kind);
        if (condition.min_peak)
            part += QLatin1Char(':') + QString::number(*condition.min_peak, 'g', 10);
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

} // namespace trevano
