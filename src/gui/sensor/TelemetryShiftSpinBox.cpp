#include "gui/sensor/TelemetryShiftSpinBox.h"

#include "core/telemetry/TelemetryShift.h"

#include <QLocale>
#include <QSignalBlocker>

#include <cmath>

namespace trevano {

namespace {

// "+1.5 s" → "+1.5"; what remains is a number or not. The panel writes a point whatever
// the locale, and a comma typed is taken as one.
QString numberPart(QString text) {
    text = text.trimmed();
    if (text.endsWith(QLatin1Char('s')))
        text.chop(1);
    return text.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
}

} // namespace

TelemetryShiftSpinBox::TelemetryShiftSpinBox(QWidget* parent)
    : QDoubleSpinBox(parent) {
    setDecimals(1);
    setRange(-TelemetryShift::kLimitMs / 1000.0, TelemetryShift::kLimitMs / 1000.0);
    setSingleStep(TelemetryShift::kStepMs / 1000.0);
    // A change is applied (and kept) once typing ends, not at every digit.
    setKeyboardTracking(false);
    setAccelerated(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

std::int32_t TelemetryShiftSpinBox::shiftMs() const {
    return TelemetryShift::clamped(std::llround(value() * 1000.0));
}

void TelemetryShiftSpinBox::showShiftMs(std::int32_t shift_ms) {
    const QSignalBlocker quiet(this);
    setValue(TelemetryShift::clamped(shift_ms) / 1000.0);
}

QString TelemetryShiftSpinBox::textFromValue(double value_s) const {
    return TelemetryShift::text(TelemetryShift::clamped(std::llround(value_s * 1000.0)));
}

double TelemetryShiftSpinBox::valueFromText(const QString& text) const {
    return QLocale::c().toDouble(numberPart(text));
}

QValidator::State TelemetryShiftSpinBox::validate(QString& text, int& /*position*/) const {
    const QString number = numberPart(text);
    if (number.isEmpty() || number == QLatin1String("+") || number == QLatin1String("-"))
        return QValidator::Intermediate;
    bool ok = false;
    const double value_s = QLocale::c().toDouble(number, &ok);
    if (!ok)
        return QValidator::Invalid;
    return std::abs(value_s) <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace trevano
