#pragma once

#include "core/sensor/SensorChartSeries.h"
#include "gui/sensor/SensorChartView.h"

#include <QList>

class QCheckBox;

namespace trevano {

// The G-sensor curves X, Y and Z (Series1..Series3) on a fixed axis of -2 g to 2 g. The
// compact form is the strip on the information page: no title, legend or axis
// labels, only the value grid. The enlarged form (Big Chart window) has a title, axes
// with labels and a check box per curve that hides or shows it.
class GSensorChart : public SensorChartView {
    Q_OBJECT
public:
    enum class Form { Compact, Enlarged };
    enum Curve { X = 0, Y = 1, Z = 2 };

    explicit GSensorChart(QWidget* parent = nullptr);

    void setForm(Form form);
    Form form() const { return form_; }

    void setCurves(const SensorChartSeries& series);
    QCheckBox* curveCheckBox(int curve) const { return check_boxes_.value(curve); }

    static constexpr double kAxisMinimumG = -2.0;
    static constexpr double kAxisMaximumG = 2.0;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeCheckBoxes();

    Form form_ = Form::Compact;
    QList<QCheckBox*> check_boxes_;
};

} // namespace trevano
