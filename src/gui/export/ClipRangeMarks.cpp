/*
 * Draws a clip's start and end marks over a slider and turns presses on the handle strip into
 * drags of those marks. The overlay is a child the size of the bar and lets every mouse event
 * through, so the bar receives all input. An event filter on the bar catches a left press near a
 * handle, then sends each move and the release to dragTo until the drag ends. setMark and dragTo
 * always repaint and emit marksChanged, and clear does so only when there were marks; positions
 * become pixels through SliderPositions, so a mark lines up with the bar's own handle. A start
 * mark stays before an end mark: setMark clears the other mark, and dragTo clamps.
 */
#include "gui/export/ClipRangeMarks.h"

#include "gui/common/SliderPositions.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>

#include <algorithm>
#include <cstdlib>

namespace trevano {

namespace {

// Alpha 170 keeps the band see-through, so the groove under it still shows.
const QColor kRangeColour(255, 170, 0, 170);
const QColor kHandleColour(255, 140, 0);

} // namespace

// Parenting to the bar puts this widget in the bar's coordinates and ties its lifetime to the
// bar's.
ClipRangeMarks::ClipRangeMarks(QSlider& bar)
    : QWidget(&bar)
    , bar_(bar) {
    setObjectName(QStringLiteral("clipRangeMarks"));
    // The bar keeps every click: this widget only draws; the drags come from the filter.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Nothing is filled before paintEvent, so only the band and handles cover the bar.
    setAttribute(Qt::WA_NoSystemBackground);
    // Covers the whole bar; the Resize case in eventFilter keeps it that way.
    setGeometry(bar.rect());
    bar.installEventFilter(this);
    show();
    // Stacks above any other children of the bar so the marks are drawn last.
    raise();
}

ClipRangeMarks::~ClipRangeMarks() = default;

// Example: end at 4000, setMark(Start, 5000) clears the end, and equal values clear it too;
// setMark(End, 3000) with start at 3000 clears the start.
void ClipRangeMarks::setMark(RangeMark mark, std::uint32_t position_ms) {
    if (mark == RangeMark::Start) {
        start_ms_ = position_ms;
        if (end_ms_ && *end_ms_ <= position_ms)
            end_ms_.reset();
    } else {
        end_ms_ = position_ms;
        if (start_ms_ && *start_ms_ >= position_ms)
            start_ms_.reset();
    }
    update();
    emit marksChanged();
}

void ClipRangeMarks::clear() {
    // The drag is dropped even when there are no marks; the early return then skips a repaint and
    // signal that would change nothing.
    dragged_.reset();
    if (!hasMarks())
        return;
    start_ms_.reset();
    end_ms_.reset();
    update();
    emit marksChanged();
}

int ClipRangeMarks::xOf(std::uint32_t position_ms) const {
    // Where the bar's own handle stands at the position, so a mark set at the position
    // shown sits under the handle's centre.
    return SliderPositions::xOf(bar_, position_ms);
}

std::uint32_t ClipRangeMarks::positionAt(int x) const {
    return SliderPositions::positionAt(bar_, x);
}

std::optional<RangeMark> ClipRangeMarks::handleAt(const QPoint& point) const {
    // Only the strip at the bar's bottom grabs, kHandleHeightPx + 2 = 10 pixels high: on a
    // 30-pixel bar, y must be 20 or more.
    if (point.y() < bar_.height() - kHandleHeightPx - 2)
        return std::nullopt;
    // The nearer of the two when both are in reach.
    std::optional<RangeMark> best;
    // Starting one past reach means only distances up to kGrabDistancePx win; the strict < lets
    // the start mark win a tie, as it is tried first.
    int best_distance = kGrabDistancePx + 1;
    const auto consider = [&](const std::optional<std::uint32_t>& mark, RangeMark which) {
        if (!mark)
            return;
        const int distance = std::abs(point.x() - xOf(*mark));
        if (distance < best_distance) {
            best_distance = distance;
            best = which;
        }
    };
    consider(start_ms_, RangeMark::Start);
    consider(end_ms_, RangeMark::End);
    return best;
}

void ClipRangeMarks::dragTo(int x) {
    if (!dragged_)
        return;
    // Maps x as the bar would when seeking there.
    std::uint32_t position = positionAt(x);
    // A dragged mark stops at the other one rather than jumping over it.
    if (*dragged_ == RangeMark::Start) {
        // Example: end at 3000, start dragged to 3500 becomes 2999; with end at 0 the start
        // becomes 0.
        if (end_ms_ && position >= *end_ms_)
            position = *end_ms_ > 0 ? *end_ms_ - 1 : 0;
        start_ms_ = position;
    } else {
        // Example: start at 3000, end dragged to 2000 becomes 3001.
        if (start_ms_ && position <= *start_ms_)
            position = *start_ms_ + 1;
        end_ms_ = position;
    }
    update();
    emit marksChanged();
}

bool ClipRangeMarks::eventFilter(QObject* watched, QEvent* event) {
    // Only the bar's events are handled here; anything else goes to the base class.
    if (watched != &bar_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        setGeometry(bar_.rect());
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A right or middle press, or any press on a disabled bar, reaches the bar untouched.
        if (mouse->button() != Qt::LeftButton || !bar_.isEnabled())
            break;
        // A press off every handle gives nullopt, which also ends any earlier drag.
        dragged_ = handleAt(mouse->position().toPoint());
        if (dragged_)
            return true; // the bar does not seek: the user moves a mark
        break;
    }
    case QEvent::MouseMove:
        if (dragged_) {
            dragTo(static_cast<QMouseEvent*>(event)->position().toPoint().x());
            // Swallowing the move keeps the bar's own handle from following the mouse.
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Releasing another button mid-drag goes to the bar and the drag continues.
        if (dragged_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // The release point is applied before the drag ends, so the mark lands where the
            // button came up.
            dragTo(static_cast<QMouseEvent*>(event)->position().toPoint().x());
            dragged_.reset();
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ClipRangeMarks::paintEvent(QPaintEvent*) {
    // With no marks, or an empty slider range, nothing is drawn.
    if (!hasMarks() || bar_.maximum() <= bar_.minimum())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A missing mark stands for the timeline's end: end only at 4000 gives a band from position 0
    // to 4000 with one handle.
    const int left = start_ms_ ? xOf(*start_ms_) : xOf(0);
    const int right = end_ms_ ? xOf(*end_ms_) : xOf(static_cast<std::uint32_t>(bar_.maximum()));
    // QRect from two points is inclusive, so the band is 6 rows about the middle: height 30 gives
    // rows 12 to 17.
    const int groove_top = height() / 2 - 3;
    painter.fillRect(QRect(QPoint(left, groove_top), QPoint(right, groove_top + 5)), kRangeColour);
    const auto drawHandle = [&](int x) {
        // A 2-pixel line runs down to the triangle's tip; the triangle's base is 2 ×
        // kGrabDistancePx wide, matching the reach handleAt grabs.
        painter.fillRect(QRect(x - 1, 1, 2, height() - kHandleHeightPx - 1), kHandleColour);
        QPainterPath triangle;
        const int top = height() - kHandleHeightPx;
        triangle.moveTo(x, top);
        triangle.lineTo(x - kGrabDistancePx, height());
        triangle.lineTo(x + kGrabDistancePx, height());
        triangle.closeSubpath();
        painter.fillPath(triangle, kHandleColour);
    };
    if (start_ms_)
        drawHandle(left);
    if (end_ms_)
        drawHandle(right);
}

} // namespace trevano
