// The driving events' marks on the progress bar: where each kind's mark stands, that it is
// drawn in its kind's own shape (so kinds differ by more than colour), its tooltip, and
// that the clip's marks on the same bar still work beside them.
#include "core/events/DrivingEventNames.h"
#include "gui/common/SliderPositions.h"
#include "gui/events/DrivingEventMarks.h"
#include "gui/events/DrivingEventText.h"
#include "gui/export/ClipRangeMarks.h"
#include "render/map/DrivingEventSymbols.h"

#include <QPainter>
#include <QSet>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <cstdlib>
#include <limits>

using namespace trevano;

namespace {

constexpr int kBarMaximumMs = 60000;

DrivingEvent eventOf(DrivingEventKind kind, std::uint32_t start_ms, std::uint32_t end_ms) {
    DrivingEvent event;
    event.kind = kind;
    event.start_ms = start_ms;
    event.end_ms = end_ms;
    event.peak_ms = start_ms;
    event.peak = 0.62;
    return event;
}

// The bar as the information page has it.
struct Bar {
    QSlider slider{Qt::Horizontal};
    Bar() {
        slider.setRange(0, kBarMaximumMs);
        slider.resize(506, 25);
    }
};

// The centre of the bar's own handle when it shows the position.
int handleCentreAt(QSlider& bar, int position_ms) {
    bar.setValue(position_ms);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.value();
    option.sliderValue = bar.value();
    return bar.style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar)
        .center()
        .x();
}

// How far the picture differs from the plain bar with the shape drawn on it, around the mark.
qint64 differenceFrom(const QImage& drawn, const QImage& plain, SymbolShape shape, const QColor& colour,
                      QPoint centre) {
    QImage expected = plain.copy();
    {
        QPainter painter(&expected);
        SymbolShapes::draw(painter, shape, colour, QPointF(centre), DrivingEventMarks::kSymbolSizePx);
    }
    qint64 sum = 0;
    const int reach = DrivingEventMarks::kSymbolSizePx;
    for (int y = std::max(0, centre.y() - reach); y < std::min(drawn.height(), centre.y() + reach); ++y)
        for (int x = std::max(0, centre.x() - reach); x < std::min(drawn.width(), centre.x() + reach); ++x) {
            const QColor a = drawn.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            sum +=
                std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        }
    return sum;
}

} // namespace

class TestDrivingEventMarks : public QObject {
    Q_OBJECT

private slots:
    void eachKindHasItsOwnShapeAndColour() {
        QSet<int> shapes;
        QSet<QRgb> colours;
        for (DrivingEventKind kind : DrivingEventNames::allKinds()) {
            shapes.insert(int(DrivingEventSymbols::shapeOf(kind)));
            colours.insert(DrivingEventSymbols::colourOf(kind).rgb());
        }
        QCOMPARE(shapes.size(), qsizetype(DrivingEventNames::allKinds().size()));
        QCOMPARE(colours.size(), qsizetype(DrivingEventNames::allKinds().size()));
    }

    void markOfEachKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("start_ms");
        const QList<int> starts{0, 12000, 31500, 47000, kBarMaximumMs - 500, 5000, 21000, kBarMaximumMs};
        int row = 0;
        for (DrivingEventKind kind : DrivingEventNames::allKinds()) {
            const int start = starts[row++ % starts.size()];
            QTest::addRow("%s at %d ms", qPrintable(DrivingEventNames::kindName(kind)), start)
                << int(kind) << start;
        }
    }
    // Each mark stands where the bar's handle stands at the event's start, drawn in its
    // kind's shape and no other, and tells its kind, time and value.
    void markOfEachKind() {
        QFETCH(int, kind);
        QFETCH(int, start_ms);
        const auto event_kind = static_cast<DrivingEventKind>(kind);
        Bar bar;
        DrivingEventMarks marks(bar.slider);
        bar.slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.slider));
        const QImage plain = bar.slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const DrivingEvent event =
            eventOf(event_kind, std::uint32_t(start_ms), std::uint32_t(start_ms) + 400);
        marks.setEvents({event});

        const QPoint centre = marks.markCentre(0);
        QVERIFY(std::abs(centre.x() - handleCentreAt(bar.slider, start_ms)) <= 1);
        bar.slider.setValue(0);
        QVERIFY(centre.y() < bar.slider.height() / 2); // above the groove, clear of the clip's handles

        const QImage drawn = bar.slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QColor colour = DrivingEventSymbols::colourOf(event_kind);
        QCOMPARE(drawn.pixelColor(centre), colour);
        qint64 own = -1;
        qint64 best_other = std::numeric_limits<qint64>::max();
        for (int shape = int(SymbolShape::TriangleDown); shape <= int(SymbolShape::Bar); ++shape) {
            const qint64 difference = differenceFrom(drawn, plain, SymbolShape(shape), colour, centre);
            if (SymbolShape(shape) == DrivingEventSymbols::shapeOf(event_kind))
                own = difference;
            else
                best_other = std::min(best_other, difference);
        }
        QVERIFY2(own * 5 < best_other,
                 qPrintable(QStringLiteral("own %1, nearest other %2").arg(own).arg(best_other)));

        QCOMPARE(marks.toolTipAt(centre), DrivingEventText::summary(event));
        QVERIFY(marks.toolTipAt(centre + QPoint(0, 14)).isEmpty());
        QVERIFY(marks.toolTipAt(QPoint(centre.x() > 250 ? 20 : 480, centre.y())).isEmpty());
    }

    // Of marks close together, the tooltip names the nearest; a trip's long bar places
    // marks by the same sums.
    void nearestMarkAndLongTimeline() {
        Bar bar;
        bar.slider.setRange(0, 2 * 3600 * 1000);
        DrivingEventMarks marks(bar.slider);
        marks.setEvents({eventOf(DrivingEventKind::Jolt, 3600 * 1000, 3600 * 1000 + 100),
                         eventOf(DrivingEventKind::HarshBraking, 3600 * 1000 + 40000, 3600 * 1000 + 42000)});
        QCOMPARE(marks.markCentre(0).x(), SliderPositions::xOf(bar.slider, 3600 * 1000));
        QVERIFY(marks.markCentre(1).x() - marks.markCentre(0).x() <= 4);
        QCOMPARE(marks.eventAt(marks.markCentre(0) - QPoint(2, 0)).value_or(-1), 0);
        QCOMPARE(marks.eventAt(marks.markCentre(1) + QPoint(2, 0)).value_or(-1), 1);
        marks.setEvents({});
        QVERIFY(!marks.eventAt(QPoint(253, 5)));
    }

    // The clip's marks share the bar: their band and handles are drawn and grabbed as before.
    void clipMarksBesideEventMarks() {
        Bar bar;
        DrivingEventMarks events(bar.slider);
        ClipRangeMarks clip(bar.slider);
        bar.slider.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar.slider));
        events.setEvents({eventOf(DrivingEventKind::HarshBraking, 20000, 20500),
                          eventOf(DrivingEventKind::Jolt, 30000, 30100)});
        clip.setMark(RangeMark::Start, 20000);
        clip.setMark(RangeMark::End, 40000);
        const int x = clip.xOf(20000);
        QCOMPARE(events.markCentre(0).x(), x);
        QCOMPARE(clip.handleAt(QPoint(x, bar.slider.height() - 2)),
                 std::optional<RangeMark>(RangeMark::Start));
        QCOMPARE(events.eventAt(QPoint(x, events.markCentre(0).y())).value_or(-1), 0);
        const QImage drawn = bar.slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The clip's band lies on the groove under the jolt's mark; its handle's line goes
        // over the middle of the braking's mark, which stands at the same place.
        QCOMPARE(drawn.pixelColor(events.markCentre(1)),
                 DrivingEventSymbols::colourOf(DrivingEventKind::Jolt));
        QCOMPARE(drawn.pixelColor(events.markCentre(0)), QColor(255, 140, 0));
        QCOMPARE(drawn.pixelColor(events.markCentre(0) + QPoint(1, -3)).name(),
                 DrivingEventSymbols::colourOf(DrivingEventKind::HarshBraking).name());
        QCOMPARE(drawn.pixelColor(x, bar.slider.height() - 2), QColor(255, 140, 0));
    }
};

QTEST_MAIN(TestDrivingEventMarks)
#include "tst_driving_event_marks.moc"
