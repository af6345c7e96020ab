#include "gui/sensor/TelemetryShiftSpinBox.h"

#include "core/telemetry/TelemetryShift.h"

#include <QColor>
#include <QLocale>
#include <QPalette>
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
    // The panel's dark value boxes, through the palette: a style-sheet border would take
    // the arrows away.
    QPalette dark = palette();
    dark.setColor(QPalette::Base, QColor(0x15, 0x18, 0x1c));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xed, 0xf5));
    dark.setColor(QPalette::Button, QColor(0x1d, 0x21, 0x27));
    dark.setColor(QPalette::ButtonText, QColor(0xc9, 0xd3, 0xde));
    dark.setColor(QPalette::WindowText, QColor(0xc9, 0xd3, 0xde));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0xa8, 0xff));
    setPalette(dark);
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
