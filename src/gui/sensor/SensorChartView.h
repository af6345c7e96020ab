#pragma once

#include <QChartView>
#include <QList>
#include <QPixmap>
#include <QPointF>

#include <cstdint>
#include <optional>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace trevano {

// Base of the sensor charts: a dark chart with a date-time X axis showing the time into
// the recording, a fixed value axis, line curves filled in one pass, and a vertical
// cursor line at the play position. Curves are given with X as a fraction of a day;
// the axis shows them as minutes and seconds, with the hours once it reaches past one.
//
// The cursor moves with every shown frame, so it is not part of the chart: the chart is
// drawn once into a picture, redrawn only when it changes, and the cursor line is drawn
// over that picture.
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

    // Moves the cursor line to a time into the recording; the line shows from the first call
    // while the time lies inside the time axis.
    void setCursorTime(uint32_t time_ms);
    bool isCursorShown() const;
    // The time the cursor line was last moved to (none before the first move).
    std::optional<uint32_t> cursorTimeMs() const;
    // Where the cursor line lies, in the viewport's coordinates.
    qreal cursorViewX() const;

    QDateTimeAxis* timeAxis() const { return time_axis_; }
    QValueAxis* valueAxis() const { return value_axis_; }

    static constexpr double kMsPerDay = 86400000.0;

protected:
    QLineSeries* addCurve(const QString& object_name, const QString& title, const QColor& colour);
    void fitTimeAxis();
    // A chart of its own window: bold title and room around the plot.
    void setWindowForm(const QString& title);
    void paintEvent(QPaintEvent* event) override;

private:
    qreal chartX(double day_fraction) const;
    // The cursor's place in viewport coordinates, or a negative value when not shown.
    qreal cursorX() const;
    void chartChanged();

    QList<QLineSeries*> curves_;
    QDateTimeAxis* time_axis_ = nullptr;
    QValueAxis* value_axis_ = nullptr;
    double cursor_day_fraction_ = 0;
    bool cursor_set_ = false;
    qreal requested_cursor_x_ = -1; // where the last repaint asked for put the line
    QPixmap chart_picture_;
    bool chart_picture_valid_ = false;
    // Midnight of a fixed day in local time: the date-time axis shows local time, so
    // curve X values are laid from here to read 00:00, 00:01, ...
    qint64 origin_ms_ = 0;
};

} // namespace trevano
