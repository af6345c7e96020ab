#include "gui/events/DrivingEventMarks.h"

#include "gui/common/SliderPositions.h"
#include "gui/events/DrivingEventText.h"
#include "render/map/DrivingEventSymbols.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QSlider>
#include <QToolTip>

#include <cstdlib>

namespace trevano {

DrivingEventMarks::DrivingEventMarks(QSlider& bar)
    : QWidget(&bar)
    , bar_(bar) {
    setObjectName(QStringLiteral("drivingEventMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar.rect());
    bar.installEventFilter(this);
    show();
    raise();
}

DrivingEventMarks::~DrivingEventMarks() = default;

void DrivingEventMarks::setEvents(std::vector<DrivingEvent> events) {
    events_ = std::move(events);
    drawn_valid_ = false;
    update();
}

QPoint DrivingEventMarks::markCentre(int index) const {
    if (index < 0 || std::size_t(index) >= events_.size())
        return {};
    return {SliderPositions::xOf(bar_, events_[std::size_t(index)].start_ms), kSymbolSizePx / 2 + 1};
}

std::optional<int> DrivingEventMarks::eventAt(const QPoint& point) const {
    if (bar_.maximum() <= bar_.minimum())
        return std::nullopt;
    std::optional<int> best;
    int best_distance = kReachPx + 1;
    for (int index = 0; index < int(events_.size()); ++index) {
        const QPoint centre = markCentre(index);
        if (std::abs(point.y() - centre.y()) > kReachPx)
            continue;
        const int distance = std::abs(point.x() - centre.x());
        if (distance < best_distance) {
            best_distance = distance;
            best = index;
        }
    }
    return best;
}

QString DrivingEventMarks::toolTipAt(const QPoint& point) const {
    const std::optional<int> index = eventAt(point);
    return index ? DrivingEventText::summary(events_[std::size_t(*index)]) : QString();
}

bool DrivingEventMarks::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &bar_)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::Resize) {
        setGeometry(bar_.rect());
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (!text.isEmpty()) {
            // Shown as written, never as markup.
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped()),
                               &bar_);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DrivingEventMarks::paintEvent(QPaintEvent*) {
    if (events_.empty() || bar_.maximum() <= bar_.minimum())
        return;
    const qreal ratio = devicePixelRatioF();
    if (!drawn_valid_ || drawn_size_ != size() || drawn_maximum_ != bar_.maximum()) {
        drawn_ = QPixmap(size() * ratio);
        drawn_.setDevicePixelRatio(ratio);
        drawn_.fill(Qt::transparent);
        QPainter picture(&drawn_);
        drawMarks(picture);
        drawn_size_ = size();
        drawn_maximum_ = bar_.maximum();
        drawn_valid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, drawn_);
}

void DrivingEventMarks::drawMarks(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Lasting events' lines first, so no line crosses a symbol.
    for (int index = 0; index < int(events_.size()); ++index) {
        const DrivingEvent& event = events_[std::size_t(index)];
        const int left = SliderPositions::xOf(bar_, event.start_ms);
        const int right = SliderPositions::xOf(bar_, event.end_ms);
        if (right - left < kSymbolSizePx)
            continue;
        const int y = markCentre(index).y();
        painter.fillRect(QRect(left, y - 1, right - left, 3), QColor(20, 20, 20, 160));
        painter.fillRect(QRect(left, y, right - left, 1), DrivingEventSymbols::colourOf(event.kind));
    }
    for (int index = 0; index < int(events_.size()); ++index) {
        const DrivingEventKind kind = events_[std::size_t(index)].kind;
        SymbolShapes::draw(painter, DrivingEventSymbols::shapeOf(kind), DrivingEventSymbols::colourOf(kind),
                           QPointF(markCentre(index)), kSymbolSizePx);
    }
}

} // namespace trevano
