#pragma once

#include <QDoubleSpinBox>

#include <cstdint>

namespace trevano {

// The data shift as the information panel shows it: "+1.5 s", the sign always written,
// tenths of a second, within the ten minutes either way a shift may reach. Typing takes
// "1.5", "+1.5 s" or "-0.3".
class TelemetryShiftSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TelemetryShiftSpinBox(QWidget* parent = nullptr);

    // The shown shift in whole milliseconds.
    std::int32_t shiftMs() const;
    // Shows a shift without announcing a change (valueChanged stays quiet).
    void showShiftMs(std::int32_t shift_ms);

    QString textFromValue(double value_s) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& position) const override;
};

} // namespace trevano
