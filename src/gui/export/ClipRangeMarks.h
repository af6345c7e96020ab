#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QSlider;

namespace trevano {

// Which end of the clip's range a mark is.
enum class RangeMark { Start, End };

// The start and end marks of a clip on the progress bar: a coloured band between two
// handles drawn over the bar, in the bar's own units (milliseconds of the timeline, of the
// recording or of the whole trip). It is a child drawn on top of the bar that lets every
// mouse event through to it; the bar's events are watched so that a press on a handle (the
// strip below the groove) drags that mark, while a press anywhere else seeks as before.
class ClipRangeMarks : public QWidget {
    Q_OBJECT
public:
    // Handles are grabbed within this many pixels of their line, in the strip below the groove.
    static constexpr int kGrabDistancePx = 5;
    static constexpr int kHandleHeightPx = 8;

    explicit ClipRangeMarks(QSlider& bar);
    ~ClipRangeMarks() override;

    std::optional<std::uint32_t> start() const { return start_ms_; }
    std::optional<std::uint32_t> end() const { return end_ms_; }
    bool hasMarks() const { return start_ms_.has_value() || end_ms_.has_value(); }

    // Sets a mark. Setting one past the other clears the other: the range then runs from
    // the new mark to the timeline's end (or from its start to the new mark).
    void setMark(RangeMark mark, std::uint32_t position_ms);
    void clear();

    // The x of a position on the bar, in the bar's coordinates (also this widget's).
    int xOf(std::uint32_t position_ms) const;
    // The position under x, as the bar itself seeks to it.
    std::uint32_t positionAt(int x) const;
    // Which handle a press at this point of the bar grabs, if any.
    std::optional<RangeMark> handleAt(const QPoint& point) const;
    bool dragging() const { return dragged_.has_value(); }

signals:
    // Any change: a key, a button, a drag, clear().
    void marksChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dragTo(int x);

    QSlider& bar_;
    std::optional<std::uint32_t> start_ms_;
    std::optional<std::uint32_t> end_ms_;
    std::optional<RangeMark> dragged_;
};

} // namespace trevano
