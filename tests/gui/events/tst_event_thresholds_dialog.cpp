// The "Event detection" dialog over the viewer's real preferences file: it opens with what
// is kept (a limit in the unit the viewer shows speeds in), OK keeps what the controls show
// and it reads back, "Restore defaults" brings back the documented values, and a save that
// fails is told while the dialog stays open. TREVANO_SCREENSHOT_DIR, when set, receives a
// picture of the dialog.

#include "core/common/ViewerPreferencesFile.h"
#include "core/events/EventSettingsStore.h"
#include "gui/events/EventThresholdsDialog.h"
#include "ui_EventThresholdsDialog.h"

#include "ScriptedUserDialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace trevano;

namespace {

// How each row of savedAndReadBack touches the controls before OK: Enter types in the row's
// entered values, RestoreDefaults clicks the button, and Nothing keeps what the dialog opened
// with.
enum class Action { Enter, RestoreDefaults, Nothing };

// Builds settings from thresholds in g and durations in whole seconds, which become milliseconds:
// a stop_s of 120 gives stop_min_ms 120000.
EventDetectionSettings settingsOf(double braking_g, double acceleration_g, double turn_g, double jolt_g,
                                  std::uint32_t stop_s, std::uint32_t gps_s, std::optional<double> limit,
                                  SpeedUnit unit) {
    EventDetectionSettings s;
    s.harsh_braking_g = braking_g;
    s.harsh_acceleration_g = acceleration_g;
    s.sharp_turn_g = turn_g;
    s.jolt_g = jolt_g;
    s.stop_min_ms = stop_s * 1000;
    s.gps_lost_min_ms = gps_s * 1000;
    s.speed_limit = limit;
    s.speed_unit = unit;
    return s;
}

// Puts every field into one line so a failed QCOMPARE prints all values side by side; a missing
// limit reads "off".
QString described(const EventDetectionSettings& s) {
    return QStringLiteral("%1 %2 %3 %4 g, stop %5 ms, gps %6 ms, limit %7 %8")
        .arg(s.harsh_braking_g)
        .arg(s.harsh_acceleration_g)
        .arg(s.sharp_turn_g)
        .arg(s.jolt_g)
        .arg(s.stop_min_ms)
        .arg(s.gps_lost_min_ms)
        .arg(s.speed_limit ? QString::number(*s.speed_limit) : QStringLiteral("off"))
        .arg(SensorUnits::speedUnitText(s.speed_unit));
}

// As a user sets the controls.
void enter(EventThresholdsDialog& dialog, const EventDetectionSettings& s) {
    // Each control gets its field, with the durations divided back into whole seconds (120000 ms
    // gives 120).
    auto& ui = dialog.ui();
    ui.spnHarshBraking->setValue(s.harsh_braking_g);
    ui.spnHarshAcceleration->setValue(s.harsh_acceleration_g);
    ui.spnSharpTurn->setValue(s.sharp_turn_g);
    ui.spnJolt->setValue(s.jolt_g);
    ui.spnStopAfter->setValue(int(s.stop_min_ms / 1000));
    ui.spnGpsLostAfter->setValue(int(s.gps_lost_min_ms / 1000));
    // The off box is ticked exactly when there is no limit; the limit box is only set when a limit
    // exists, cut to a whole number.
    ui.chkSpeedingOff->setChecked(!s.speed_limit);
    if (s.speed_limit)
        ui.spnSpeedLimit->setValue(int(*s.speed_limit));
}

// Nothing is written unless TREVANO_SCREENSHOT_DIR is set; when it is, a picture that cannot be
// saved fails the test.
void saveShot(QWidget& widget, const QString& name) {
    const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(widget.grab().save(QDir(folder).filePath(name)));
}

} // namespace

// Lets these types be used as QTest data columns.
Q_DECLARE_METATYPE(EventDetectionSettings)
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(SpeedUnit)

class TestEventThresholdsDialog : public QObject {
    Q_OBJECT

    QTemporaryDir config_;

    // Both native and INI user-scope settings go to folder, so the preferences file and the store
    // both read and write under it.
    void useConfigFolder(const QString& folder) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    }

private slots:
    // Every test keeps its preferences in the temporary folder from the start.
    void initTestCase() {
        QVERIFY(config_.isValid());
        useConfigFolder(config_.path());
    }
    // Each test starts with no "events" group kept, so a row never sees the one before it.
    void init() {
        QSettings(ViewerPreferencesFile::path(), QSettings::IniFormat).remove(QStringLiteral("events"));
    }

    void savedAndReadBack_data() {
        QTest::addColumn<EventDetectionSettings>("stored"); // kept before the dialog opens
        QTest::addColumn<SpeedUnit>("unit");                // the unit the viewer shows speeds in
        QTest::addColumn<Action>("action");
        QTest::addColumn<EventDetectionSettings>("entered");
        QTest::addColumn<EventDetectionSettings>("expected"); // kept after OK

        const EventDetectionSettings defaults;
        const auto kmh = SpeedUnit::KilometresPerHour;
        const auto mph = SpeedUnit::MilesPerHour;
        // Every field differs from the defaults, so the restore row has something to undo.
        const EventDetectionSettings changed = settingsOf(0.6, 0.45, 0.55, 1.0, 120, 30, 90, kmh);
        QTest::newRow("every value changed") << defaults << kmh << Action::Enter << changed << changed;
        QTest::newRow("speeding off again")
            << changed << kmh << Action::Enter << settingsOf(0.5, 0.3, 0.4, 0.5, 60, 10, std::nullopt, kmh)
            << settingsOf(0.5, 0.3, 0.4, 0.5, 60, 10, std::nullopt, kmh);
        QTest::newRow("a limit in mph")
            << defaults << mph << Action::Enter << settingsOf(0.35, 0.3, 0.4, 0.5, 60, 10, 65, mph)
            << settingsOf(0.35, 0.3, 0.4, 0.5, 60, 10, 65, mph);
        // The entered column is not read here, because the button decides what the controls hold.
        QTest::newRow("restore defaults")
            << changed << kmh << Action::RestoreDefaults << defaults << defaults;
        // 100 km/h is 62.1 mph: shown, and kept, as the whole 62.
        QTest::newRow("a km/h limit shown in mph")
            << settingsOf(0.35, 0.3, 0.4, 0.5, 60, 10, 100, kmh) << mph << Action::Nothing << defaults
            << settingsOf(0.35, 0.3, 0.4, 0.5, 60, 10, 62, mph);
    }
    void savedAndReadBack() {
        QFETCH(EventDetectionSettings, stored);
        QFETCH(SpeedUnit, unit);
        QFETCH(Action, action);
        QFETCH(EventDetectionSettings, entered);
        QFETCH(EventDetectionSettings, expected);
        // An empty string from save means it succeeded.
        QCOMPARE(EventSettingsStore::save(stored), QString());
        ScriptedUserDialogs dialogs;
        {
            // The inner block destroys this dialog before the store is read back and a second
            // dialog opens.
            EventThresholdsDialog dialog(dialogs, unit);
            // The limit in the viewer's unit, to the whole number the box holds.
            EventDetectionSettings shown = stored.withSpeedUnit(unit);
            if (shown.speed_limit)
                shown.speed_limit = std::round(*shown.speed_limit);
            // What the dialog shows is the stored value, converted and rounded.
            QCOMPARE(described(dialog.shownSettings()), described(shown));
            if (action == Action::Enter)
                enter(dialog, entered);
            else if (action == Action::RestoreDefaults)
                dialog.ui().btnRestoreDefaults->click();
            // OK is clicked as a user would, so the dialog's own OK handling does the saving.
            dialog.ui().btnsThresholds->button(QDialogButtonBox::Ok)->click();
            // Accepted shows that the save went through.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        // A save that works shows no message at all.
        QCOMPARE(dialogs.messageTexts(), QStringList());
        // The store's copy must equal the expected column, including the unit the limit is kept
        // in.
        QCOMPARE(described(EventSettingsStore::load()), described(expected));
        // Opened again, it shows what was kept.
        EventThresholdsDialog again(dialogs, unit);
        QCOMPARE(described(again.shownSettings()), described(expected));
        // The limit box is enabled exactly when a limit is kept.
        QCOMPARE(again.ui().spnSpeedLimit->isEnabled(), expected.speed_limit.has_value());
    }

    // The preferences folder cannot be made (a file has its name): OK tells why and the
    // dialog stays open with what was entered.
    void aFailedSaveKeepsTheDialogOpen() {
        QTemporaryDir blocked;
        // A plain file named "Trevano" takes the name of the preferences folder, so
        // Trevano/Trevano.conf cannot be created.
        QFile in_the_way(blocked.filePath(QStringLiteral("Trevano")));
        QVERIFY(in_the_way.open(QIODevice::WriteOnly));
        in_the_way.close();
        // This must come before the dialog is made and OK is clicked, so the save aims at the
        // blocked folder.
        useConfigFolder(blocked.path());
        ScriptedUserDialogs dialogs;
        EventThresholdsDialog dialog(dialogs, SpeedUnit::KilometresPerHour);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.ui().spnHarshBraking->setValue(0.8);
        dialog.ui().btnsThresholds->button(QDialogButtonBox::Ok)->click();
        // The temporary folder is put back before any check, so a failed check cannot leave later
        // tests pointing at the blocked one.
        useConfigFolder(config_.path());
        // Exactly one message, an error, is shown for the failed save.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Error);
        // The path in the message uses the platform's separators.
        QCOMPARE(
            dialogs.messages[0].text,
            QStringLiteral("The thresholds were not kept: cannot save %1: it cannot be written")
                .arg(QDir::toNativeSeparators(blocked.filePath(QStringLiteral("Trevano/Trevano.conf")))));
        // The dialog stays open, still showing the 0.8 that was entered.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.ui().spnHarshBraking->value(), 0.8);
        saveShot(dialog, QStringLiteral("event-thresholds-dialog.png"));
    }
};

// Runs each private slot, with its data rows, as a test.
QTEST_MAIN(TestEventThresholdsDialog)
#include "tst_event_thresholds_dialog.moc"
