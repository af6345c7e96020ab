// The "Events" list: a row per event with its kind, time, value and place (a named place
// when it lies in one, shown as typed), the kind box that shows one kind only, and a click
// on a row naming its event.
#include "core/events/DrivingEventNames.h"
#include "gui/events/DrivingEventsWindow.h"
#include "ui_DrivingEventsWindow.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace trevano;

namespace {

DrivingEvent eventOf(DrivingEventKind kind, std::uint32_t start_ms, double peak, EventPeakUnit unit,
                     std::optional<EventPosition> position) {
    DrivingEvent event;
    event.kind = kind;
    event.start_ms = start_ms;
    event.end_ms = start_ms + 1000;
    event.peak_ms = start_ms;
    event.peak = peak;
    event.unit = unit;
    event.position = position;
    return event;
}

const EventPosition kAtHome{52.2297, 21.0122};
const EventPosition kElsewhere{52.3000, 21.1000};

std::vector<DrivingEvent> someEvents() {
    return {eventOf(DrivingEventKind::HarshBraking, 83000, 0.618, EventPeakUnit::G, kElsewhere),
            eventOf(DrivingEventKind::Stop, 125000, 94.6, EventPeakUnit::Seconds, kAtHome),
            eventOf(DrivingEventKind::HarshBraking, 3723000, 0.41, EventPeakUnit::G, std::nullopt),
            eventOf(DrivingEventKind::Speeding, 4000000, 87.9, EventPeakUnit::KilometresPerHour, kElsewhere)};
}

NamedPlaces places() {
    NamedPlaces named;
    // The user's own text, markup-like on purpose: it is shown as typed.
    const QString error =
        named.add({QStringLiteral("<b>Home</b> & garage"), kAtHome.latitude_deg, kAtHome.longitude_deg, 150});
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return named;
}

QStringList rowTexts(QTableWidget& grid, int row) {
    QStringList texts;
    for (int column = 0; column < grid.columnCount(); ++column)
        texts << (grid.item(row, column) ? grid.item(row, column)->text() : QString());
    return texts;
}

} // namespace

class TestDrivingEventsWindow : public QObject {
    Q_OBJECT

private slots:
    void rows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("braking, a place without a name")
            << 0 << QStringList{"Harsh braking", "00:01:23", "0.62 g", "52.300000-N 21.100000-E"};
        QTest::newRow("a stop at a named place")
            << 1 << QStringList{"Stop", "00:02:05", "94 s", "<b>Home</b> & garage"};
        QTest::newRow("no fix: no place") << 2 << QStringList{"Harsh braking", "01:02:03", "0.41 g", ""};
        QTest::newRow("speeding") << 3
                                  << QStringList{"Speeding", "01:06:40", "87 km/h",
                                                 "52.300000-N 21.100000-E"};
    }
    void rows() {
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        DrivingEventsWindow window;
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        QTableWidget& grid = *window.ui().grdEvents;
        QCOMPARE(grid.rowCount(), 4);
        QCOMPARE(rowTexts(grid, row), texts);
        QCOMPARE(window.ui().lblEventCount->textFormat(), Qt::PlainText);
    }

    void filterByKind_data() {
        QTest::addColumn<int>("kind"); // -1: every kind
        QTest::addColumn<QList<int>>("shown_rows");
        QTest::addColumn<QString>("count_text");
        QTest::newRow("every kind") << -1 << QList<int>{0, 1, 2, 3} << "4 events";
        QTest::newRow("braking") << int(DrivingEventKind::HarshBraking) << QList<int>{0, 2}
                                 << "2 of 4 events";
        QTest::newRow("stops") << int(DrivingEventKind::Stop) << QList<int>{1} << "1 of 4 events";
        QTest::newRow("a kind not found")
            << int(DrivingEventKind::GpsLost) << QList<int>{} << "0 of 4 events";
    }
    // The box lists every kind; choosing one hides the other rows, and a new set of events
    // keeps the choice.
    void filterByKind() {
        QFETCH(int, kind);
        QFETCH(QList<int>, shown_rows);
        QFETCH(QString, count_text);
        DrivingEventsWindow window;
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        QComboBox& box = *window.ui().cmbEventKind;
        QCOMPARE(box.count(), qsizetype(DrivingEventNames::allKinds().size()) + 1);
        box.setCurrentIndex(box.findData(kind));
        const auto shown = [&] {
            QList<int> rows;
            for (int row = 0; row < window.ui().grdEvents->rowCount(); ++row)
                if (!window.ui().grdEvents->isRowHidden(row))
                    rows << row;
            return rows;
        };
        QCOMPARE(shown(), shown_rows);
        QCOMPARE(window.shownRowCount(), shown_rows.size());
        QCOMPARE(window.ui().lblEventCount->text(), count_text);
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        QCOMPARE(shown(), shown_rows);
        QCOMPARE(window.kindShown().has_value(), kind >= 0);
    }

    // A click on a row names its event, whatever the filter hides above it.
    void clickChoosesTheEvent_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("row");
        QTest::newRow("first row") << -1 << 0;
        QTest::newRow("last row") << -1 << 3;
        QTest::newRow("the second braking, filtered") << int(DrivingEventKind::HarshBraking) << 2;
    }
    void clickChoosesTheEvent() {
        QFETCH(int, kind);
        QFETCH(int, row);
        DrivingEventsWindow window;
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        window.ui().cmbEventKind->setCurrentIndex(window.ui().cmbEventKind->findData(kind));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy chosen(&window, &DrivingEventsWindow::eventChosen);
        QTableWidget& grid = *window.ui().grdEvents;
        const QRect cell = grid.visualItemRect(grid.item(row, DrivingEventsWindow::kTimeColumn));
        QVERIFY(cell.isValid());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().first().toInt(), row);
    }

    // "Mark clip around it" asks for the chosen event with the margin set, and only once
    // a row is chosen; new events take the choice away.
    void clipAroundTheChosenEvent_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("margin_s");
        QTest::newRow("the default 10 s") << 1 << 10;
        QTest::newRow("5 s") << 3 << 5;
        QTest::newRow("none") << 0 << 0;
    }
    void clipAroundTheChosenEvent() {
        QFETCH(int, row);
        QFETCH(int, margin_s);
        DrivingEventsWindow window;
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.ui().spnClipMargin->value(), 10);
        QVERIFY(!window.ui().btnMarkClip->isEnabled());
        QSignalSpy asked(&window, &DrivingEventsWindow::clipAroundRequested);
        QTableWidget& grid = *window.ui().grdEvents;
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualItemRect(grid.item(row, DrivingEventsWindow::kValueColumn)).center());
        window.ui().spnClipMargin->setValue(margin_s);
        QVERIFY(window.ui().btnMarkClip->isEnabled());
        QTest::mouseClick(window.ui().btnMarkClip, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().at(0).toInt(), row);
        QCOMPARE(asked.first().at(1).value<quint32>(), quint32(margin_s) * 1000);
        window.setEvents(someEvents(), places(), DecimalCommaMode::Point);
        QVERIFY(!window.ui().btnMarkClip->isEnabled());
        QVERIFY(!window.chosenEvent());
    }
};

QTEST_MAIN(TestDrivingEventsWindow)
#include "tst_driving_events_window.moc"
