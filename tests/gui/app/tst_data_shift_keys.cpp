// The data shift in the viewer: the keys move the open recording's GPS and G-sensor data
// against the picture, the panel shows the moved values at once, and the shift is kept for
// the next opening of the recording.

#include "ui_InfoPage.h"
#include "ui_MainWindow.h"

#include "PlaybackWindowFixture.h"
#include "RecordingFixtures.h"

#include "core/library/LibraryLocation.h"
#include "core/library/TelemetryShiftStore.h"
#include "core/sensor/GpsSecondReadout.h"
#include "core/sensor/SensorData.h"
#include "gui/app/AppState.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/sensor/TelemetryShiftController.h"
#include "gui/sensor/TelemetryShiftSpinBox.h"

#include <QStandardPaths>
#include <QTemporaryDir>

using namespace trevano;
using namespace trevano::test;

struct Press {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    int times = 1;
};
using Presses = QList<Press>;
Q_DECLARE_METATYPE(Presses)

namespace {

const Press kTenthEarlier{Qt::Key_BracketLeft, Qt::ControlModifier};
const Press kTenthLater{Qt::Key_BracketRight, Qt::ControlModifier};
const Press kSecondEarlier{Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier};
const Press kSecondLater{Qt::Key_BracketRight, Qt::ControlModifier | Qt::ShiftModifier};

Press times(Press press, int count) {
    press.times = count;
    return press;
}

} // namespace

class TestDataShiftKeys : public QObject {
    Q_OBJECT

    QTemporaryDir card_;
    RecordingFiles recording_;

    // Where the viewer keeps shifts (the test's own library and preferences).
    static TelemetryShiftStore store() {
        return TelemetryShiftStore(LibraryLocation::databasePath(LibraryLocation::dataFolder()),
                                   TelemetryShiftPreferences::defaultPath());
    }

private slots:
    void initTestCase() {
        // The kept shifts go to the test's own preferences and library, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(card_.isValid());
        recording_ = writeSmallRecording(card_.path(), "rec", at(7), 10);
        QVERIFY(recording_.ok());
    }

    // Each case starts from a recording without a kept shift, whatever an earlier one left.
    void init() { QVERIFY(store().keep(recording_.front_path, 0).isEmpty()); }
    void cleanup() { QVERIFY(store().keep(recording_.front_path, 0).isEmpty()); }

    void keysMoveThePanelsValues_data() {
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<int>("shift_ms");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("shown_second_from_position"); // whose fix (as read) the panel shows

        QTest::newRow("a second later") << Presses{kSecondLater} << 1000 << "+1.0 s" << -1;
        QTest::newRow("a second earlier") << Presses{kSecondEarlier} << -1000 << "-1.0 s" << 1;
        QTest::newRow("ten tenths later") << Presses{times(kTenthLater, 10)} << 1000 << "+1.0 s" << -1;
        QTest::newRow("two seconds earlier, a tenth back")
            << Presses{times(kSecondEarlier, 2), kTenthLater} << -1900 << "-1.9 s" << 2;
        QTest::newRow("tenths there and back")
            << Presses{times(kTenthLater, 3), times(kTenthEarlier, 3)} << 0 << "+0.0 s" << 0;
    }
    void keysMoveThePanelsValues() {
        QFETCH(Presses, presses);
        QFETCH(int, shift_ms);
        QFETCH(QString, shown);
        QFETCH(int, shown_second_from_position);

        PlaybackWindow window;
        MainWindow& main = window.windows.main();
        main.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        TelemetryShiftController& shift = window.controllers().telemetryShift();
        window.controllers().opener().openFile(recording_.front_path);
        QCOMPARE(shift.shiftMs(), 0);
        QVERIFY(window.info().spnDataShift->isEnabled());
        // Paused in the middle, where the receiver has had fixes for a while.
        QTRY_VERIFY_WITH_TIMEOUT(window.progress() > 6200, 20000);
        window.ui().btnCtrlPause->click();
        QTRY_VERIFY(window.playback().player().state() == PlaybackState::Paused);
        const int position_ms = window.progress();
        const std::uint32_t second = std::uint32_t(position_ms / 1000);
        const SensorData as_read = window.controllers().sensorData();
        const DecimalCommaMode decimals = main.state().decimal_comma_mode;
        const auto latitudeOf = [&](std::uint32_t s) {
            return GpsSecondReadout::forSecond(s, as_read.timeline, as_read.gps, decimals).latitude_text;
        };
        QTRY_COMPARE(window.info().lblInfo_Latitude->text(), latitudeOf(second));
        const QString expected = latitudeOf(second + std::uint32_t(shown_second_from_position));
        if (shown_second_from_position != 0)
            QVERIFY(expected != latitudeOf(second)); // the fixture moves every second
        QVERIFY(expected != GpsSecondReadout::kDataNotValid);

        for (const Press& press : presses)
            for (int i = 0; i < press.times; ++i)
                QTest::keyClick(&main, Qt::Key(press.key), press.modifiers);

        QCOMPARE(shift.shiftMs(), shift_ms);
        QCOMPARE(window.info().spnDataShift->text(), shown);
        // At once, still paused: the panel shows the fix now at this second.
        QCOMPARE(window.info().lblInfo_Latitude->text(), expected);
        QCOMPARE(window.playback().player().state(), PlaybackState::Paused);
        QCOMPARE(window.progress(), position_ms);
        // The charts and the map take the moved lists.
        const SensorData& moved = window.controllers().sensorData();
        const auto kept_fixes =
            std::count_if(as_read.gps.begin(), as_read.gps.end(),
                          [&](const GpsInfo& fix) { return qint64(fix.time_ms) + shift_ms >= 0; });
        QCOMPARE(qsizetype(moved.gps.size()), qsizetype(kept_fixes));
        QCOMPARE(qint64(moved.gps.back().time_ms), qint64(as_read.gps.back().time_ms) + shift_ms);

        // Kept with the recording (outside any library: in the preferences) ...
        QCOMPARE(store().read(recording_.front_path).keeper,
                 shift_ms == 0 ? ShiftKeeper::None : ShiftKeeper::Preferences);
        QCOMPARE(store().read(recording_.front_path).shift_ms, shift_ms);
        // ... and there when it is opened again.
        window.playback().stopPlayback();
        window.controllers().opener().openFile(recording_.front_path);
        QCOMPARE(shift.shiftMs(), shift_ms);
        QCOMPARE(window.info().spnDataShift->text(), shown);
        QCOMPARE(qint64(window.controllers().sensorData().gps.back().time_ms),
                 qint64(as_read.gps.back().time_ms) + shift_ms);
        shift.setShiftMs(0);
        QCOMPARE(store().read(recording_.front_path).shift_ms, 0);
    }
};

QTEST_MAIN(TestDataShiftKeys)
#include "tst_data_shift_keys.moc"
