#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>

#include <cstdint>

class QDateTimeAxis;
class QGraphicsLineItem;
class QLineSeries;
class QValueAxis;

namespace trevano {

// Base of the sensor charts: a dark chart with a date-time X axis showing the time into
// the recording, a fixed value axis, line curves filled in one pass, and a vertical
// cursor line at the play position. Curves are given with X as a fraction of a day;
// the axis shows them as minutes and seconds.
class SensorChartView : public QChartView {
    Q_OBJECT
public:
    explicit SensorChartView(QWidget* parent = nullptr);
    ~SensorChartView() override;

    int curveCount() const { return static_cast<int>(curves_.size()); }
    QLineSeries* curve(int index) const { return curves_.at(index); }
    // The points of a curve as they were given (X as a fraction of a day).
    QList<QPointF> curvePoints(int index) const;

    // Replaces a curve's points (X as a fraction of a day) and fits the time axis.
    void setCurvePoints(int index, const QList<QPointF>& day_fraction_points);
    void clearCurves();

    // Moves the cursor line to a time into the recording; the line shows from the first call.
    void setCursorTime(uint32_t time_ms);
    bool isCursorShown() const;
    // Where the cursor line lies, in the view's coordinates (for tests and screen prints).
    qreal cursorViewX() const;

    QDateTimeAxis* timeAxis() const { return time_axis_; }
    QValueAxis* valueAxis() const { return value_axis_; }

    static constexpr double kMsPerDay = 86400000.0;

protected:
    QLineSeries* addCurve(const QString& object_name, const QString& title, const QColor& colour);
    void fitTimeAxis();

private:
    void placeCursor();
    qreal chartX(double day_fraction) const;

    QList<QLineSeries*> curves_;
    QDateTimeAxis* time_axis_ = nullptr;
    QValueAxis* value_axis_ = nullptr;
    QGraphicsLineItem* cursor_ = nullptr;
    double cursor_day_fraction_ = 0;
    bool cursor_set_ = false;
    // Midnight of a fixed day in local time: the date-time axis shows local time, so
    // curve X values are laid from here to read 00:00, 00:01, ...
    qint64 origin_ms_ = 0;
};

} // namespace trevano
