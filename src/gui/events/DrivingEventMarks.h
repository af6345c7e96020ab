#pragma once

#include "core/events/DrivingEvent.h"

#include <QPixmap>
#include <QWidget>

#include <optional>
#include <vector>

class QSlider;

namespace trevano {

// The driving events on the progress bar: one small symbol per event at its start, in the
// strip above the groove (the clip's marks keep the groove and the strip below it), its
// shape and colour those of its kind (DrivingEventSymbols), and a thin line of the same
// colour along an event that lasts (a stop, a GPS outage). Positions are the bar's own
// milliseconds: of the recording, or of the whole trip when a trip plays.
//
// It is a child drawn over the bar that lets every mouse event through, so a click on a
// mark seeks as a click on the bar does; the bar's events are watched for its size and for
// tooltips ("Harsh braking at 00:01:23: 0.62 g"). The drawing is kept in a picture made
// again only when the events, the bar's size or its length change, so playing (which
// repaints the bar many times a second) costs a copy of that picture.
class DrivingEventMarks : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSymbolSizePx = 10;
    // A mark shows its tooltip within this many pixels of its centre.
    static constexpr int kReachPx = 6;

    explicit DrivingEventMarks(QSlider& bar);
    ~DrivingEventMarks() override;

    void setEvents(std::vector<DrivingEvent> events);
    const std::vector<DrivingEvent>& events() const { return events_; }

    // Where the mark of events()[index] is drawn, in the bar's coordinates (also this widget's).
    QPoint markCentre(int index) const;
    // The event whose mark is nearest the point, within kReachPx; nothing otherwise.
    std::optional<int> eventAt(const QPoint& point) const;
    // The tooltip at a point of the bar; empty where there is no mark.
    QString toolTipAt(const QPoint& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawMarks(QPainter& painter) const;

    QSlider& bar_;
    std::vector<DrivingEvent> events_;
    QPixmap drawn_;
    QSize drawn_size_;
    int drawn_maximum_ = -1;
    bool drawn_valid_ = false;
};

} // namespace trevano
