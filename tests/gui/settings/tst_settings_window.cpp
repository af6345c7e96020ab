/*
 * Drives the settings window through its controller the way a user would. Each test writes a setup
 * record to a temporary folder, queues that path as the open dialog's answer and presses the
 * Setting button. It then checks the loaded controls or, from inside the modal run, edits them and
 * presses Apply, Default or Cancel. The scripted dialogs record every file request and message
 * box, so tests can assert on what was asked, what was proposed and which texts appeared. Saved
 * files are loaded back, compared byte by byte or passed to the command-line tool. init builds a
 * fresh folder, dialogs, fixed-clock window and controller for every test, and cleanup releases
 * them in reverse order.
 */
#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupInfoFile.h"
#include "core/settings/TimeZoneList.h"
#include "gui/settings/RadioGroup.h"
#include "gui/settings/SettingsController.h"
#include "gui/settings/SettingsWindow.h"

#include "ScriptedUserDialogs.h"
#include "SetupTestRecords.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace trevano;
using testing::readWholeFile;
using testing::sampleSetupRecord;

namespace {

// Fixed clock for the window. The rows for an invalid stored date or hour expect today's date or
// the current time taken from this value, so the results don't depend on when the test runs.
const QDateTime kNow(QDate(2030, 6, 15), QTime(13, 14, 15));

} // namespace

// QtTest fixture: every private slot runs as a test between init and cleanup, and each _data slot
// supplies the rows for the slot of the same name without the suffix.
class TestSettingsWindow : public QObject {
    Q_OBJECT

private:
    // A fresh folder per test keeps the in1.cfg, in2.cfg names and the folder listing checked in
    // applyThenCancelWritesNothingAndCloses independent of other tests.
    std::unique_ptr<QTemporaryDir> dir_;
    // Answers file dialogs from its file_answers queue and runs modal dialogs through
    // modal_handler. It records file requests and messages for the checks.
    std::unique_ptr<ScriptedUserDialogs> dialogs_;
    // The window under test; its controls are looked up by object name.
    std::unique_ptr<SettingsWindow> window_;
    // The controller is given this wrapper, not the window. It is built around window_, so it must
    // be rebuilt whenever window_ is replaced, as the comma-mode test does.
    std::unique_ptr<WindowOnDemand<SettingsWindow>> window_on_demand_;
    // Handles the Setting button click: it asks for a file, loads it into window_ and runs the
    // window modally.
    std::unique_ptr<SettingsController> controller_;
    // Numbers the files written by writeRecord, so the first file of a test is in1.cfg;
    // openDialogProposesTheLastFile relies on that name.
    int file_counter_ = 0;

    // Finds a child by type and object name. A missing control stops the whole run with qFatal
    // rather than failing one check, since every caller dereferences the result.
    template <typename T> T* control(const char* name) const {
        auto* widget = window_->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    // Typed shortcuts for control(); the strings are the object names the window gives its
    // widgets.
    QTabWidget* tabConfig() const { return control<QTabWidget>("tabConfig"); }
    RadioGroup* group(const char* name) const { return control<RadioGroup>(name); }
    QComboBox* combo(const char* name) const { return control<QComboBox>(name); }
    QSpinBox* spin(const char* name) const { return control<QSpinBox>(name); }
    QDoubleSpinBox* axis(const char* name) const { return control<QDoubleSpinBox>(name); }

    QString path(const QString& name) const { return dir_->filePath(name); }

    // Saves info under the next inN.cfg name and returns its path. A failed save aborts the run,
    // because the test would otherwise open a file that doesn't exist.
    QString writeRecord(const SetupInfo& info) {
        const QString file = path(QStringLiteral("in%1.cfg").arg(++file_counter_));
        if (!SetupInfoFile::save(file, info).saved)
            qFatal("cannot write the fixture");
        return file;
    }

    // The Setting button on a file holding `info`; `while_shown` runs while the window is up.
    void open(const SetupInfo& info, const std::function<void()>& while_shown = {}) {
        // The open dialog takes this path from the queue, so the controller loads the record just
        // written.
        dialogs_->file_answers.enqueue(writeRecord(info));
        // Replaces the modal event loop. It shows the dialog, runs while_shown and returns at
        // once, so the test body continues after btnMSettingClick returns.
        dialogs_->modal_handler = [while_shown](QDialog* dialog) {
            // -1 is neither Accepted nor Rejected, so the returned result shows whether Apply or
            // Cancel closed the window during while_shown.
            dialog->setResult(-1);
            dialog->show();
            if (while_shown)
                while_shown();
            return dialog->result();
        };
        // Takes the same path as the button: open dialog, load, fill the controls, modal run.
        controller_->btnMSettingClick();
    }

    // Switches pages as the user does, by the tab bar.
    void clickTab(SettingsWindow::Page page) {
        QTabBar* bar = tabConfig()->tabBar();
        // Clicks the centre of the page's tab, so the tab bar itself switches the page and fires
        // the page-change handling under test; setCurrentIndex would skip the user path.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(page)).center());
        // Fails if the window refused or redirected the switch.
        QCOMPARE(tabConfig()->currentIndex(), int(page));
    }

    void setAxes(double x, double y, double z) {
        axis("sedtGX")->setValue(x);
        axis("sedtGY")->setValue(y);
        axis("sedtGZ")->setValue(z);
    }
    // The three G-sensor boxes in X, Y, Z order, so they can be compared with one list.
    QList<double> axes() const {
        return {axis("sedtGX")->value(), axis("sedtGY")->value(), axis("sedtGZ")->value()};
    }

    // Apply with the save dialog answering `target`; returns the saved record.
    SetupInfo applyTo(const QString& target) {
        // Queued before the click so the save dialog opened by Apply answers target. With nothing
        // queued, the save counts as cancelled, which applyThenCancelWritesNothingAndCloses relies
        // on.
        dialogs_->file_answers.enqueue(target);
        control<QPushButton>("btnApply")->click();
        // Reads back what Apply actually wrote; if nothing can be loaded, the run stops with the
        // loader's error.
        const auto loaded = SetupInfoFile::load(target);
        if (!loaded.info)
            qFatal("nothing saved: %s", qPrintable(loaded.error));
        return *loaded.info;
    }

private slots:
    // The dialogs remember the configuration file's folder in the settings: a test set.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        file_counter_ = 0;
        dialogs_ = std::make_unique<ScriptedUserDialogs>();
        // Point mode here; pageSwitchInCommaModeMatchesTheSamePresets builds its own window in
        // Comma mode.
        window_ = std::make_unique<SettingsWindow>(*dialogs_, DecimalCommaMode::Point);
        // Fallback dates and times for invalid stored values then equal kNow.
        window_->setClock([] { return kNow; });
        window_on_demand_ = std::make_unique<WindowOnDemand<SettingsWindow>>(*window_);
        // The controller reaches the window only through window_on_demand_.
        controller_ = std::make_unique<SettingsController>(*dialogs_, *window_on_demand_);
    }
    void cleanup() {
        // Released in reverse order of need: the controller refers to the dialogs and to the
        // wrapper around window_, so it goes first, and the folder goes last.
        controller_.reset();
        window_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    // Checks the freshly built window before any load: captions, list entries, box ranges, and
    // that nothing is selected yet.
    void controlsCarryTheirCaptionsItemsAndRanges() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Setting"));
        QCOMPARE(window_->size(), QSize(520, 438));
        QCOMPARE(tabConfig()->tabText(0), QStringLiteral("Express Setting"));
        QCOMPARE(tabConfig()->tabText(1), QStringLiteral("Expert Setting"));
        QCOMPARE(group("rgQuality")->title(), QStringLiteral("Video Quality"));
        QCOMPARE(group("rgQuality")->items(), (QStringList{"Best", "High", "Normal", "Compact"}));
        QCOMPARE(group("rgQuality")->columns(), 4);
        QCOMPARE(group("rgGSensor")->title(), QStringLiteral("G-Sensor Sensitivity"));
        QCOMPARE(group("rgGSensor")->items(), (QStringList{"Low", "Normal", "High", "User Set"}));
        QCOMPARE(group("rgUserTimeActive")->items(), (QStringList{"yes", "no"}));
        QCOMPARE(group("rgUserTimeActive")->title(), QString());
        QCOMPARE(group("rgBuzzerOnOff")->title(), QStringLiteral("Buzzer Alert Setting"));
        QCOMPARE(group("rgBuzzerOnOff")->items(), (QStringList{"on", "off"}));
        QCOMPARE(group("rgAFonoff")->title(), QStringLiteral("Mic Setting"));
        QCOMPARE(group("rgAFonoff")->items(), (QStringList{"on", "off"}));
        // No radio is checked until a record is loaded.
        for (const char* name : {"rgQuality", "rgGSensor", "rgUserTimeActive", "rgBuzzerOnOff", "rgAFonoff"})
            QCOMPARE(group(name)->itemIndex(), -1);

        // Collects a combo box's entries in order.
        const auto items = [](QComboBox* box) {
            QStringList texts;
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
            return texts;
        };
        QCOMPARE(items(combo("cmbQuality")), (QStringList{"Best", "High", "Normal", "Compact"}));
        QCOMPARE(items(combo("cmbBrightness")),
                 (QStringList{"4", "3", "2", "1", "0", "-1", "-2", "-3", "-4"}));
        QCOMPARE(items(combo("cmbResolution")), (QStringList{"VGA(640*480)", "QVGA(320*240)"}));
        // The time zone entries are exactly TimeZoneList::names() in order; entry 21 is the one
        // the sample record selects.
        QCOMPARE(items(combo("cboTZ")), TimeZoneList::names());
        QCOMPARE(combo("cboTZ")->itemText(21),
                 QStringLiteral("(GMT +9:00) Tokyo, Seoul, Osaka, Sapporo, Yakutsk"));
        for (const char* name : {"cmbQuality", "cmbBrightness", "cmbResolution", "cboTZ"})
            QCOMPARE(combo(name)->currentIndex(), -1);
        // The resolution list is filled but hidden. Loading still selects an entry in it, and
        // later tests check that entry.
        QVERIFY(combo("cmbResolution")->isHidden());

        // Event times are seconds in 5..15 and start at the minimum.
        for (const char* name : {"sedtEventBefore", "sedtEventAfter"}) {
            QCOMPARE(spin(name)->minimum(), 5);
            QCOMPARE(spin(name)->maximum(), 15);
            QCOMPARE(spin(name)->value(), 5);
        }
        // Each axis box spans 0.1..2.0 in steps of 0.1 and starts at 0.1.
        for (const char* name : {"sedtGX", "sedtGY", "sedtGZ"}) {
            QCOMPARE(axis(name)->minimum(), 0.1);
            QCOMPARE(axis(name)->maximum(), 2.0);
            QCOMPARE(axis(name)->singleStep(), 0.1);
            QCOMPARE(axis(name)->value(), 0.1);
        }
        // Record time is split into a minutes box of at most 2 and a seconds box stepping by 10.
        // The seconds box starts at 30, the least allowed with 0 minutes.
        QCOMPARE(spin("sedtRecordTimeMin")->maximum(), 2);
        QCOMPARE(spin("sedtRecordTimeSec")->singleStep(), 10);
        QCOMPARE(spin("sedtRecordTimeSec")->value(), 30);
        QCOMPARE(control<QDateEdit>("dtpikUserDate")->displayFormat(), QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(control<QTimeEdit>("dtpikUserTime")->displayFormat(), QStringLiteral("HH:mm:ss"));

        // Group boxes are matched by title wherever they sit. The constant-recording title ends in
        // the fullwidth parenthesis U+FF09, so a plain ')' would not match.
        const QStringList group_titles{
            "Video Recording Setting",       "Event Recording Time(5~15 Sec)",
            "G-sensor Sensitivity(0.1~2.0)", QStringLiteral("Constant Recording Time(30~120 Sec\uFF09"),
            "Device Time(Default)",          "Time Zone"};
        QStringList found;
        for (auto* box : window_->findChildren<QGroupBox*>())
            found << box->title();
        for (const auto& title : group_titles)
            QVERIFY2(found.contains(title), qPrintable(title));
        QCOMPARE(control<QPushButton>("btnSetDefault")->text(), QStringLiteral("Default"));
        QCOMPARE(control<QPushButton>("btnApply")->text(), QStringLiteral("Apply"));
        QCOMPARE(control<QPushButton>("btnCancel")->text(), QStringLiteral("Cancel"));
    }

    // Loads the sample record and checks every control against the values sampleSetupRecord holds.
    void openingShowsEveryField() {
        open(sampleSetupRecord());
        // One modal run and no message box: the record loaded without complaint.
        QCOMPARE(dialogs_->modal_dialogs.size(), 1);
        QCOMPARE(dialogs_->messageTexts(), QStringList());
        // Equal axis codes that match a preset open the Express page.
        QCOMPARE(tabConfig()->currentIndex(), int(SettingsWindow::Page::Express));
        QCOMPARE(combo("cmbResolution")->currentIndex(), 0);
        QCOMPARE(group("rgQuality")->itemIndex(), 1);
        QCOMPARE(combo("cmbQuality")->currentText(), QStringLiteral("High"));
        QCOMPARE(combo("cmbBrightness")->currentText(), QStringLiteral("0"));
        QCOMPARE(spin("sedtEventBefore")->value(), 10);
        QCOMPARE(spin("sedtEventAfter")->value(), 12);
        // 0.5 on every axis is the Normal preset, index 1 of rgGSensor.
        QCOMPARE(axes(), (QList<double>{0.5, 0.5, 0.5}));
        QCOMPARE(group("rgGSensor")->itemIndex(), 1);
        QCOMPARE(spin("sedtRecordTimeMin")->value(), 1);
        QCOMPARE(spin("sedtRecordTimeSec")->value(), 0);
        // Index 0 is "yes", which leaves the date and time pickers enabled.
        QCOMPARE(group("rgUserTimeActive")->itemIndex(), 0);
        QVERIFY(control<QDateEdit>("dtpikUserDate")->isEnabled());
        QCOMPARE(control<QDateEdit>("dtpikUserDate")->date(), QDate(2024, 5, 6));
        QCOMPARE(control<QTimeEdit>("dtpikUserTime")->time(), QTime(7, 8, 9));
        QCOMPARE(group("rgBuzzerOnOff")->itemIndex(), 0);
        QCOMPARE(group("rgAFonoff")->itemIndex(), 0);
        QCOMPARE(combo("cboTZ")->currentIndex(), 21);
    }

    // The open dialog proposes the default file name until a file has been opened, and afterwards
    // the last file opened.
    void openDialogProposesTheLastFile() {
        // An empty answer is a cancel: no file is loaded and no window is shown.
        dialogs_->file_answers.enqueue(QString());
        controller_->btnMSettingClick();
        QCOMPARE(dialogs_->modal_dialogs.size(), 0);
        open(sampleSetupRecord());
        // The first open() of this test wrote in1.cfg, because the cancelled request wrote no
        // file.
        const QString chosen = path("in1.cfg");
        open(sampleSetupRecord());
        // Three requests: the cancelled one and the two opens.
        QCOMPARE(dialogs_->file_requests.size(), 3);
        QCOMPARE(dialogs_->file_requests[0].kind, QStringLiteral("open"));
        QCOMPARE(dialogs_->file_requests[0].directory_or_proposed_path, QStringLiteral("user_setup.cfg"));
        QCOMPARE(dialogs_->file_requests[0].filter, QStringLiteral("user_setup.cfg (*.cfg)"));
        QCOMPARE(dialogs_->file_requests[1].directory_or_proposed_path, QStringLiteral("user_setup.cfg"));
        QCOMPARE(dialogs_->file_requests[2].directory_or_proposed_path, chosen);
    }

    // Rows give the stored X, Y, Z codes, the expected page, the rgGSensor index and the box
    // values. They pair 31 with 0.5 (Normal), 19 with 0.3 (High), 44 with 0.7 and 63 with 1.0.
    void sensitivityCodesChooseThePage_data() {
        QTest::addColumn<QList<int>>("codes");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("31 31 31: Express, Normal")
            << QList<int>{31, 31, 31} << 0 << 1 << QList<double>{0.5, 0.5, 0.5};
        QTest::newRow("19 19 19: Express, High")
            << QList<int>{19, 19, 19} << 0 << 2 << QList<double>{0.3, 0.3, 0.3};
        QTest::newRow("31 31 44: Expert, User Set")
            << QList<int>{31, 31, 44} << 1 << 3 << QList<double>{0.5, 0.5, 0.7};
        QTest::newRow("44 44 31: Expert, User Set")
            << QList<int>{44, 44, 31} << 1 << 3 << QList<double>{0.7, 0.7, 0.5};
        // 0 and 200 give the box limits 0.1 and 2.0, clamped by the boxes.
        QTest::newRow("0 and 200 clamp to the box")
            << QList<int>{0, 200, 63} << 1 << 3 << QList<double>{0.1, 2.0, 1.0};
    }
    // Equal codes matching a preset load Express with that preset; the other rows load Expert with
    // User Set.
    void sensitivityCodesChooseThePage() {
        QFETCH(QList<int>, codes);
        QFETCH(int, page);
        QFETCH(int, preset);
        QFETCH(QList<double>, values);
        SetupInfo info = sampleSetupRecord();
        info.gsensor_x = std::uint16_t(codes[0]);
        info.gsensor_y = std::uint16_t(codes[1]);
        info.gsensor_z = std::uint16_t(codes[2]);
        // Start from the other page so that the switch is visible.
        tabConfig()->setCurrentIndex(1 - page);
        open(info);
        // The page differs from the one set before loading, so the load chose it.
        QCOMPARE(tabConfig()->currentIndex(), page);
        QCOMPARE(group("rgGSensor")->itemIndex(), preset);
        QCOMPARE(axes(), values);
    }

    // Rows: stored width, height and quality code, then the expected resolution entry (0 VGA, 1
    // QVGA), rgQuality index, cmbQuality index and message texts.
    void resolutionAndQualityOnLoad_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("quality_code");
        QTest::addColumn<int>("resolution_entry");
        QTest::addColumn<int>("express_quality");
        QTest::addColumn<int>("expert_quality");
        QTest::addColumn<QStringList>("messages");
        // Before each row the window shows Normal (quality 20) at 1280 x 720.
        QTest::newRow("640x480 Compact") << 640 << 480 << 10 << 0 << 3 << 3 << QStringList();
        // 1280x720 still shows entry 0. Code 99 matches nothing, so the Express radio falls back
        // to Best while the list keeps Normal from the earlier load.
        QTest::newRow("1280x720 unknown quality: Best")
            << 1280 << 720 << 99 << 0 << 0 << 2 << QStringList{"Unknown Quality"};
        // At 320x240, code 25 selects High in the list while the radio keeps Normal from the
        // earlier load.
        QTest::newRow("320x240 quality 25 keeps the radio")
            << 320 << 240 << 25 << 1 << 2 << 1 << QStringList();
        QTest::newRow("320x240 quality 30 is Compact") << 320 << 240 << 30 << 1 << 3 << 0 << QStringList();
        // 1920x1080 matches neither entry: entry 0 is shown, Unknown Resolution is reported and
        // the radio keeps Normal.
        QTest::newRow("unknown resolution")
            << 1920 << 1080 << 30 << 0 << 2 << 0 << QStringList{"Unknown Resolution"};
    }
    // A Normal record at 1280x720 is loaded first, so each row can show whether the second load
    // changes or keeps a control.
    void resolutionAndQualityOnLoad() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, quality_code);
        QFETCH(int, resolution_entry);
        QFETCH(int, express_quality);
        QFETCH(int, expert_quality);
        QFETCH(QStringList, messages);
        SetupInfo before = sampleSetupRecord();
        before.video_quality = 20;
        open(before);
        QCOMPARE(group("rgQuality")->itemIndex(), 2);
        // Only the second load's messages are compared.
        dialogs_->messages.clear();

        SetupInfo info = sampleSetupRecord();
        info.video_width = std::uint16_t(width);
        info.video_height = std::uint16_t(height);
        info.video_quality = std::uint16_t(quality_code);
        open(info);
        QCOMPARE(combo("cmbResolution")->currentIndex(), resolution_entry);
        QCOMPARE(group("rgQuality")->itemIndex(), express_quality);
        QCOMPARE(combo("cmbQuality")->currentIndex(), expert_quality);
        QCOMPARE(dialogs_->messageTexts(), messages);
        // Load reports these as plain messages, not warnings or errors.
        for (const auto& message : dialogs_->messages)
            QCOMPARE(message.kind, MessageKind::Plain);
    }

    // Rows name a record field, the value stored in it, the control to read, the value expected
    // there and the messages expected.
    void storedValuesOutsideTheControls_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("control_name");
        QTest::addColumn<int>("shown"); // list index, radio index or box value
        QTest::addColumn<QStringList>("messages");
        // 9 has no list entry. The rows fit index = 8 minus the stored value, so 0 shows index 8,
        // "-4".
        QTest::newRow("brightness 9: no entry")
            << "brightness" << 9 << "cmbBrightness" << -1 << QStringList();
        QTest::newRow("brightness 0: -4") << "brightness" << 0 << "cmbBrightness" << 8 << QStringList();
        // 30 and 65535 lie past the end of the time zone list, so nothing is selected.
        QTest::newRow("time zone 30: none") << "time_zone" << 30 << "cboTZ" << -1 << QStringList();
        QTest::newRow("time zone 65535: none") << "time_zone" << 65535 << "cboTZ" << -1 << QStringList();
        QTest::newRow("time zone 0") << "time_zone" << 0 << "cboTZ" << 0 << QStringList();
        // The buzzer shows on for 5, while the mic shows off for 2; the two fields treat values
        // other than 0 and 1 differently.
        QTest::newRow("buzzer 5: on") << "buzzer_on" << 5 << "rgBuzzerOnOff" << 0 << QStringList();
        QTest::newRow("buzzer 0: off") << "buzzer_on" << 0 << "rgBuzzerOnOff" << 1 << QStringList();
        QTest::newRow("mic 2: off") << "mic_on" << 2 << "rgAFonoff" << 1 << QStringList();
        // Values outside 5..15 are clamped by the box: 20 shows 15 and 0 shows 5.
        QTest::newRow("event before 20 clamps")
            << "event_before" << 20 << "sedtEventBefore" << 15 << QStringList();
        QTest::newRow("event after 0 clamps") << "event_after" << 0 << "sedtEventAfter" << 5 << QStringList();
        QTest::newRow("user time 0: no")
            << "user_time_active" << 0 << "rgUserTimeActive" << 1 << QStringList();
        // 2 is neither yes nor no: Value Error is shown and the radio keeps "yes" from the earlier
        // load.
        QTest::newRow("user time 2: Value Error, kept")
            << "user_time_active" << 2 << "rgUserTimeActive" << 0 << QStringList{"Value Error"};
    }
    // The sample record is opened first so the rows that expect a kept value have something to
    // keep.
    void storedValuesOutsideTheControls() {
        QFETCH(QString, field);
        QFETCH(int, stored);
        QFETCH(QString, control_name);
        QFETCH(int, shown);
        QFETCH(QStringList, messages);
        open(sampleSetupRecord()); // the "kept" rows keep what this showed
        dialogs_->messages.clear();
        SetupInfo info = sampleSetupRecord();
        // setupField yields a pointer to the SetupInfo member named by the row, so one row format
        // can set any field.
        info.*testing::setupField(field) = std::uint16_t(stored);
        open(info);
        auto* widget = window_->findChild<QWidget*>(control_name);
        QVERIFY(widget);
        // -2 matches no expected value, so a control of any other type fails the comparison.
        int actual = -2;
        if (auto* box = qobject_cast<QComboBox*>(widget))
            actual = box->currentIndex();
        else if (auto* radios = qobject_cast<RadioGroup*>(widget))
            actual = radios->itemIndex();
        else if (auto* number = qobject_cast<QSpinBox*>(widget))
            actual = number->value();
        QCOMPARE(actual, shown);
        QCOMPARE(dialogs_->messageTexts(), messages);
        // The date picker is enabled exactly when the radio is not on "no".
        if (control_name == "rgUserTimeActive")
            QCOMPARE(control<QDateEdit>("dtpikUserDate")->isEnabled(), actual != 1);
    }

    // Rows: stored year (less 2000), month, day, hour, minute and second, then the date and time
    // the pickers should show.
    void deviceClockOnLoad_data() {
        QTest::addColumn<QList<int>>("stored"); // year, month, day, hour, minute, second
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::newRow("year 14 is 2014")
            << QList<int>{14, 3, 4, 5, 6, 7} << QDate(2014, 3, 4) << QTime(5, 6, 7);
        // 31 February is not a date, so the picker shows kNow's date while the time still comes
        // from the record.
        QTest::newRow("31 February: today")
            << QList<int>{14, 2, 31, 5, 6, 7} << kNow.date() << QTime(5, 6, 7);
        // Hour 25 is not a time: the picker shows kNow's time and keeps the stored date.
        QTest::newRow("hour 25: now") << QList<int>{14, 3, 4, 25, 6, 7} << QDate(2014, 3, 4) << kNow.time();
        // 24:00:00 is accepted and shown as midnight on the same date.
        QTest::newRow("24:00:00 is midnight")
            << QList<int>{14, 3, 4, 24, 0, 0} << QDate(2014, 3, 4) << QTime(0, 0);
    }
    void deviceClockOnLoad() {
        QFETCH(QList<int>, stored);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        SetupInfo info = sampleSetupRecord();
        info.user_year = std::uint16_t(stored[0]);
        info.user_month = std::uint16_t(stored[1]);
        info.user_day = std::uint16_t(stored[2]);
        info.user_hour = std::uint16_t(stored[3]);
        info.user_minute = std::uint16_t(stored[4]);
        info.user_second = std::uint16_t(stored[5]);
        open(info);
        QCOMPARE(control<QDateEdit>("dtpikUserDate")->date(), date);
        QCOMPARE(control<QTimeEdit>("dtpikUserTime")->time(), time);
    }

    // The record keeps the year less 2000 in an unsigned field: the date field offers
    // only the dates the record can hold, so an earlier date never wraps to year 65535.
    void userDateStaysInTheStorableRange_data() {
        QTest::addColumn<QDate>("entered");
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("stored_year");
        QTest::newRow("1999-12-31") << QDate(1999, 12, 31) << QDate(2000, 1, 1) << 0;
        QTest::newRow("1900-06-15") << QDate(1900, 6, 15) << QDate(2000, 1, 1) << 0;
        QTest::newRow("2000-01-01") << QDate(2000, 1, 1) << QDate(2000, 1, 1) << 0;
        QTest::newRow("2024-02-29") << QDate(2024, 2, 29) << QDate(2024, 2, 29) << 24;
        QTest::newRow("9999-12-31") << QDate(9999, 12, 31) << QDate(9999, 12, 31) << 7999;
        // Past the picker's maximum, so it is clamped to 9999-12-31 and stored as 7999.
        QTest::newRow("10000-01-01") << QDate(10000, 1, 1) << QDate(9999, 12, 31) << 7999;
    }
    // The date is set and applied inside the modal run because Apply closes the window.
    void userDateStaysInTheStorableRange() {
        QFETCH(QDate, entered);
        QFETCH(QDate, shown);
        QFETCH(int, stored_year);
        SetupInfo saved;
        // Captures saved by reference, so the record read back inside the run is visible after
        // open returns.
        open(sampleSetupRecord(), [&] {
            auto* date = control<QDateEdit>("dtpikUserDate");
            QCOMPARE(date->minimumDate(), QDate(2000, 1, 1));
            QCOMPARE(date->maximumDate(), QDate(9999, 12, 31));
            date->setDate(entered);
            QCOMPARE(date->date(), shown);
            saved = applyTo(path("date.cfg"));
        });
        QCOMPARE(int(saved.user_year), stored_year);
        // Adding 2000 back gives the picker's date; for example 24 gives 2024-02-29.
        QCOMPARE(QDate(2000 + saved.user_year, saved.user_month, saved.user_day), shown);
    }

    // Rows: stored record time in seconds, the expected minutes and seconds boxes, and whether the
    // seconds box is enabled. For example, 110 s splits into 1 min 50 s.
    void recordTimeOnLoad_data() {
        QTest::addColumn<int>("stored_s");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("seconds_enabled");
        QTest::newRow("110") << 110 << 1 << 50 << true;
        QTest::newRow("40") << 40 << 0 << 40 << true;
        // Below 30 s at 0 minutes, the seconds box clamps to its minimum of 30.
        QTest::newRow("25 clamps to 30") << 25 << 0 << 30 << true;
        // At 2 minutes the seconds box is 0 and disabled; 200 s shows the same 2:00.
        QTest::newRow("120") << 120 << 2 << 0 << false;
        QTest::newRow("200 shows 2:00") << 200 << 2 << 0 << false;
    }
    void recordTimeOnLoad() {
        QFETCH(int, stored_s);
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(bool, seconds_enabled);
        SetupInfo info = sampleSetupRecord();
        info.record_time = std::uint16_t(stored_s);
        open(info);
        QCOMPARE(spin("sedtRecordTimeMin")->value(), minutes);
        QCOMPARE(spin("sedtRecordTimeSec")->value(), seconds);
        QCOMPARE(spin("sedtRecordTimeSec")->isEnabled(), seconds_enabled);
    }

    // A 20-byte file is rejected with an error naming the file and its size. The window is not
    // shown again and keeps its earlier record.
    void shortFileIsRefusedAndTheWindowStaysClosed() {
        open(sampleSetupRecord());
        // Snapshot of the first load, to prove the failed load changed nothing.
        const SetupInfo shown = window_->record();
        const QString file = path("short.cfg");
        QFile short_file(file);
        QVERIFY(short_file.open(QIODevice::WriteOnly));
        short_file.write(QByteArray(20, 'x'));
        short_file.close();
        dialogs_->file_answers.enqueue(file);
        controller_->btnMSettingClick();
        // Still one modal run, the one from the first open.
        QCOMPARE(dialogs_->modal_dialogs.size(), 1);
        QCOMPARE(dialogs_->messages.size(), 1);
        QCOMPARE(dialogs_->messages[0].kind, MessageKind::Error);
        QVERIFY(dialogs_->messages[0].text.contains(file));
        QVERIFY(dialogs_->messages[0].text.contains(QStringLiteral("20 bytes")));
        QVERIFY(window_->record() == shown);
        QCOMPARE(spin("sedtEventAfter")->value(), 12);
    }

    // Page switches carry settings across. Expert receives the Express preset's values, and
    // Express picks the preset matching the boxes, or User Set.
    void pageSwitchCarriesPresets() {
        SetupInfo info = sampleSetupRecord();
        // Code 19 on every axis is the High preset, 0.3.
        info.gsensor_x = info.gsensor_y = info.gsensor_z = 19; // High
        info.video_quality = 20;
        open(info, [this] {
            group("rgQuality")->setItemIndex(0);
            // Box values set while on Express are overwritten by the preset when Expert is
            // entered.
            setAxes(1.0, 1.0, 1.0);
            clickTab(SettingsWindow::Page::Expert);
            // High gives 0.3 everywhere, replacing the 1.0 set above; the Best radio selected list
            // entry 0.
            QCOMPARE(axes(), (QList<double>{0.3, 0.3, 0.3}));
            QCOMPARE(combo("cmbQuality")->currentIndex(), 0);
            QCOMPARE(combo("cmbResolution")->currentIndex(), 0);

            clickTab(SettingsWindow::Page::Express);
            // 0.3 everywhere still matches High, index 2.
            QCOMPARE(group("rgGSensor")->itemIndex(), 2);

            clickTab(SettingsWindow::Page::Expert);
            axis("sedtGZ")->setValue(0.4);
            combo("cmbQuality")->setCurrentIndex(3);
            clickTab(SettingsWindow::Page::Express);
            // 0.3, 0.3, 0.4 matches no preset, so User Set is chosen, and Compact in the list
            // becomes Compact on the radios.
            QCOMPARE(group("rgGSensor")->itemIndex(), 3);
            QCOMPARE(group("rgQuality")->itemIndex(), 3);

            // User Set leaves the boxes as they are.
            clickTab(SettingsWindow::Page::Expert);
            QCOMPARE(axes(), (QList<double>{0.3, 0.3, 0.4}));
        });
        QCOMPARE(dialogs_->messageTexts(), QStringList());
    }

    // Replaces the fixture's window with a Comma-mode one and rebuilds the wrapper and controller
    // around it, so the controller opens the new window.
    void pageSwitchInCommaModeMatchesTheSamePresets() {
        window_ = std::make_unique<SettingsWindow>(*dialogs_, DecimalCommaMode::Comma);
        window_on_demand_ = std::make_unique<WindowOnDemand<SettingsWindow>>(*window_);
        controller_ = std::make_unique<SettingsController>(*dialogs_, *window_on_demand_);
        open(sampleSetupRecord(), [this] {
            clickTab(SettingsWindow::Page::Expert);
            setAxes(0.7, 0.7, 0.7);
            clickTab(SettingsWindow::Page::Express);
            // 0.7 on every axis still matches Low, index 0, when the boxes use a decimal comma.
            QCOMPARE(group("rgGSensor")->itemIndex(), 0);
        });
    }

    // Rows: the minutes chosen, then the seconds value, minimum, maximum and enabled state that
    // follow. 0 min needs at least 30 s, and 2 min allows only 0 s.
    void minutesChangeSetsTheSecondsBox_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("0") << 0 << 30 << 30 << 50 << true;
        QTest::newRow("1") << 1 << 0 << 0 << 50 << true;
        QTest::newRow("2") << 2 << 0 << 0 << 0 << false;
    }
    void minutesChangeSetsTheSecondsBox() {
        QFETCH(int, minutes);
        QFETCH(int, seconds);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, enabled);
        SetupInfo info = sampleSetupRecord();
        // 0:40 before choosing 1 minute and 1:50 otherwise, so in every row the minutes value
        // actually changes.
        info.record_time = minutes == 1 ? 40 : 110; // start elsewhere so the box changes
        open(info, [&] {
            spin("sedtRecordTimeMin")->setValue(minutes);
            QCOMPARE(spin("sedtRecordTimeSec")->value(), seconds);
            QCOMPARE(spin("sedtRecordTimeSec")->minimum(), minimum);
            QCOMPARE(spin("sedtRecordTimeSec")->maximum(), maximum);
            QCOMPARE(spin("sedtRecordTimeSec")->isEnabled(), enabled);
        });
    }

    // "no" (button 1) disables both pickers and "yes" (button 0) enables them again, driven by
    // clicks as the user would.
    void userTimeChoiceEnablesThePickers() {
        open(sampleSetupRecord(), [this] {
            group("rgUserTimeActive")->button(1)->click();
            QVERIFY(!control<QDateEdit>("dtpikUserDate")->isEnabled());
            QVERIFY(!control<QTimeEdit>("dtpikUserTime")->isEnabled());
            group("rgUserTimeActive")->button(0)->click();
            QVERIFY(control<QDateEdit>("dtpikUserDate")->isEnabled());
            QVERIFY(control<QTimeEdit>("dtpikUserTime")->isEnabled());
        });
    }

    // Default on Express resets the Express controls, leaves the Expert controls as loaded, shows
    // an information message and writes no file.
    void defaultOnExpressChangesOnlyTheQuickFields() {
        SetupInfo info = sampleSetupRecord();
        info.mic_on = 0;
        info.buzzer_on = 0;
        // 44 is 0.7, which differs from the Normal default, so any reset of the Expert boxes would
        // show.
        info.gsensor_x = info.gsensor_y = info.gsensor_z = 44;
        info.record_time = 110;
        open(info, [this] {
            control<QPushButton>("btnSetDefault")->click();
            QCOMPARE(group("rgQuality")->itemIndex(), 0);
            QCOMPARE(group("rgGSensor")->itemIndex(), 1);
            QCOMPARE(group("rgUserTimeActive")->itemIndex(), 1);
            QVERIFY(!control<QDateEdit>("dtpikUserDate")->isEnabled());
            QCOMPARE(group("rgBuzzerOnOff")->itemIndex(), 0);
            QCOMPARE(group("rgAFonoff")->itemIndex(), 0);
            // The Expert page keeps what was loaded.
            QCOMPARE(axes(), (QList<double>{0.7, 0.7, 0.7}));
            QCOMPARE(combo("cmbQuality")->currentIndex(), 1);
            QCOMPARE(spin("sedtEventBefore")->value(), 10);
            QCOMPARE(spin("sedtRecordTimeSec")->value(), 50);
        });
        // Set Default Values is the one message; loading raised none.
        QCOMPARE(dialogs_->messages.size(), 1);
        QCOMPARE(dialogs_->messages[0].kind, MessageKind::Information);
        QCOMPARE(dialogs_->messages[0].text, QStringLiteral("Set Default Values"));
        QCOMPARE(dialogs_->file_requests.size(), 1); // only the open dialog: nothing written
    }

    // Default on Expert resets every Expert control plus the user-time and buzzer radios, while
    // the Express radios keep what the load chose.
    void defaultOnExpertSetsEveryExpertValue() {
        SetupInfo info = sampleSetupRecord();
        info.gsensor_z = 44; // opens on Expert
        info.video_quality = 10;
        info.record_time = 40;
        info.brightness = 8;
        info.buzzer_on = 0;
        open(info, [this] {
            QCOMPARE(tabConfig()->currentIndex(), 1);
            control<QPushButton>("btnSetDefault")->click();
            QCOMPARE(combo("cmbResolution")->currentIndex(), 0);
            QCOMPARE(combo("cmbQuality")->currentText(), QStringLiteral("Best"));
            QCOMPARE(combo("cmbBrightness")->currentText(), QStringLiteral("0"));
            QCOMPARE(axes(), (QList<double>{0.5, 0.5, 0.5}));
            QCOMPARE(spin("sedtEventBefore")->value(), 15);
            QCOMPARE(spin("sedtEventAfter")->value(), 15);
            QCOMPARE(spin("sedtRecordTimeMin")->value(), 1);
            QCOMPARE(spin("sedtRecordTimeSec")->value(), 0);
            QCOMPARE(spin("sedtRecordTimeSec")->minimum(), 0);
            QCOMPARE(spin("sedtRecordTimeSec")->maximum(), 50);
            QCOMPARE(group("rgUserTimeActive")->itemIndex(), 1);
            QCOMPARE(group("rgBuzzerOnOff")->itemIndex(), 0);
            // The Express radios stay.
            QCOMPARE(group("rgQuality")->itemIndex(), 3);
            QCOMPARE(group("rgGSensor")->itemIndex(), 3);
        });
    }

    // Apply on Express writes the Express choices and the shared fields, keeps the Expert-only
    // values from the loaded record, and closes the window as accepted.
    void applyOnExpressStoresPresetsAndKeepsTheRest() {
        SetupInfo info = sampleSetupRecord();
        info.record_time = 110;
        info.brightness = 7;
        const QString target = path("express.cfg");
        SetupInfo saved;
        open(info, [&] {
            group("rgQuality")->setItemIndex(2); // Normal
            group("rgGSensor")->setItemIndex(0); // Low
            group("rgBuzzerOnOff")->setItemIndex(1);
            group("rgUserTimeActive")->setItemIndex(1);
            control<QDateEdit>("dtpikUserDate")->setDate(QDate(2027, 8, 9));
            control<QTimeEdit>("dtpikUserTime")->setTime(QTime(10, 11, 12));
            combo("cboTZ")->setCurrentIndex(3);
            spin("sedtEventBefore")->setValue(6); // Expert only: not saved from Express
            saved = applyTo(target);
        });
        // The -1 set in open was replaced by Accepted.
        QCOMPARE(window_->result(), int(QDialog::Accepted));
        QVERIFY(!window_->isVisible());
        SetupInfo expected = info;
        expected.video_quality = 20;
        // Normal from Express stores quality 20 with frame rate 15.
        expected.frame_rate = 15;
        // Low stores 44 on each axis.
        expected.gsensor_x = expected.gsensor_y = expected.gsensor_z = 44;
        expected.buzzer_on = 0;
        expected.user_time_active = 0;
        // The year is stored less 2000: 2027 becomes 27.
        expected.user_year = 27;
        expected.user_month = 8;
        expected.user_day = 9;
        expected.user_hour = 10;
        expected.user_minute = 11;
        expected.user_second = 12;
        expected.time_zone = 3;
        // Apply also writes fixed_value as 50.
        expected.fixed_value = 50;
        // Compared as encoded bytes, so every field must match, including fields not set here.
        QCOMPARE(SetupInfoCodec::encodeToByteArray(saved), SetupInfoCodec::encodeToByteArray(expected));
        QCOMPARE(dialogs_->file_requests.last().kind, QStringLiteral("save"));
        // Saving starts in the folder the opened file came from.
        QCOMPARE(dialogs_->file_requests.last().directory_or_proposed_path, path("user_setup.cfg"));
        // The save dialog is given no filter.
        QCOMPARE(dialogs_->file_requests.last().filter, QString());
    }

    // With User Set on Express, Apply encodes the Expert boxes instead of a preset.
    void applyOnExpressWithUserSetEncodesTheExpertBoxes() {
        SetupInfo saved;
        open(sampleSetupRecord(), [&] {
            setAxes(0.4, 0.3, 2.0);
            group("rgGSensor")->setItemIndex(3);
            saved = applyTo(path("userset.cfg"));
        });
        // 0.4, 0.3 and 2.0 encode as 25, 19 and 126.
        QCOMPARE(int(saved.gsensor_x), 25);
        QCOMPARE(int(saved.gsensor_y), 19);
        QCOMPARE(int(saved.gsensor_z), 126);
    }

    // Apply on Expert stores every box. A stored 200 s loads as 2:00 and is written back as 120.
    void applyOnExpertStoresEveryValue() {
        SetupInfo info = sampleSetupRecord();
        info.gsensor_z = 44; // opens on Expert
        info.record_time = 200;
        SetupInfo saved;
        open(info, [&] {
            QCOMPARE(spin("sedtRecordTimeMin")->value(), 2);
            saved = applyTo(path("expert-200.cfg"));
        });
        QCOMPARE(int(saved.record_time), 120);
        // An unedited Expert save writes frame rate 30 and the 1280 x 720 of resolution entry 0.
        QCOMPARE(int(saved.frame_rate), 30);
        QCOMPARE(int(saved.video_width), 1280);
        QCOMPARE(int(saved.video_height), 720);

        // Second run on the same record, now editing each Expert control.
        open(info, [&] {
            spin("sedtRecordTimeMin")->setValue(1);
            spin("sedtRecordTimeSec")->setValue(50);
            combo("cmbBrightness")->setCurrentIndex(6); // "-2"
            combo("cmbQuality")->setCurrentIndex(3);
            setAxes(0.3, 0.4, 0.1);
            spin("sedtEventBefore")->setValue(7);
            spin("sedtEventAfter")->setValue(15);
            saved = applyTo(path("expert.cfg"));
        });
        QCOMPARE(int(saved.record_time), 110);
        // Entry 6 is "-2" and is stored as 2, which is 8 minus the index.
        QCOMPARE(int(saved.brightness), 2);
        QCOMPARE(int(saved.video_quality), 10);
        // 0.3, 0.4 and 0.1 encode as 19, 25 and 6.
        QCOMPARE(QList<int>({saved.gsensor_x, saved.gsensor_y, saved.gsensor_z}), QList<int>({19, 25, 6}));
        QCOMPARE(int(saved.event_before), 7);
        QCOMPARE(int(saved.event_after), 15);
        // The save dialog now proposes the last file saved, expert-200.cfg.
        QCOMPARE(dialogs_->file_requests.last().directory_or_proposed_path, path("expert-200.cfg"));
    }

    // Apply onto an existing 100-byte file rewrites its leading bytes and leaves the 44 bytes
    // after offset 56 untouched.
    void applyOverALongerFileKeepsItsTail() {
        const QString target = path("long.cfg");
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray tail(44, '\x5A');
        // 56 zero bytes followed by the tail.
        file.write(QByteArray(56, '\0') + tail);
        file.close();
        open(sampleSetupRecord(), [&] { applyTo(target); });
        const QByteArray after = readWholeFile(target);
        // The file keeps its length; it is not truncated to the record.
        QCOMPARE(after.size(), 100);
        QCOMPARE(after.mid(56), tail);
        // These ranges held zeros before, so their new values show the record was written over
        // them.
        QCOMPARE(after.mid(16, 2), QByteArray("\xA2\xA1"));
        QCOMPARE(after.mid(26, 2), QByteArray("\xB2\xB1"));
        QCOMPARE(after.mid(32, 4), QByteArray("\xC1\xC2\xC3\xC4"));
    }

    // Apply with a cancelled save dialog still closes the window, as rejected, and writes nothing.
    void applyThenCancelWritesNothingAndCloses() {
        open(sampleSetupRecord(), [this] {
            control<QPushButton>("btnApply")->click(); // the save dialog answers "cancel"
            QVERIFY(!window_->isVisible());
        });
        QCOMPARE(window_->result(), int(QDialog::Rejected));
        // Only the file open() wrote remains.
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files), QStringList{"in1.cfg"});
    }

    // Cancel closes as rejected without asking for a file; the one request is the open dialog.
    void cancelClosesWithoutWriting() {
        open(sampleSetupRecord(), [this] { control<QPushButton>("btnCancel")->click(); });
        QVERIFY(!window_->isVisible());
        QCOMPARE(window_->result(), int(QDialog::Rejected));
        QCOMPARE(dialogs_->file_requests.size(), 1);
    }

    // Brightness 12 has no list entry. Apply on Expert then warns about brightness, asks for no
    // file and leaves the window open.
    void applyWithoutBrightnessAsksForOne() {
        SetupInfo info = sampleSetupRecord();
        info.brightness = 12;
        info.gsensor_z = 44; // Expert
        open(info, [this] {
            control<QPushButton>("btnApply")->click();
            QVERIFY(window_->isVisible());
        });
        QCOMPARE(dialogs_->file_requests.size(), 1); // no save dialog
        QCOMPARE(dialogs_->messages.size(), 1);
        QCOMPARE(dialogs_->messages[0].kind, MessageKind::Warning);
        QVERIFY(dialogs_->messages[0].text.contains(QStringLiteral("brightness")));
    }

    // The target's folder does not exist, so the write fails: an error naming the path is shown
    // and the window stays open.
    void applyThatCannotWriteKeepsTheWindowOpen() {
        const QString target = path("no-such-folder/user_setup.cfg");
        open(sampleSetupRecord(), [&] {
            dialogs_->file_answers.enqueue(target);
            control<QPushButton>("btnApply")->click();
            QVERIFY(window_->isVisible());
        });
        QCOMPARE(dialogs_->messages.size(), 1);
        QCOMPARE(dialogs_->messages[0].kind, MessageKind::Error);
        QVERIFY(dialogs_->messages[0].text.contains(target));
        QVERIFY(!QFileInfo::exists(target));
    }

    // Apply on Expert with no resolution entry and an unmatched quality code.
    void expertValuesWithoutResolutionOrQualityAreReported() {
        SetupInfo info = sampleSetupRecord();
        info.video_width = 100; // unknown: nothing selected
        info.video_quality = 3;
        info.gsensor_z = 44;
        SetupInfo saved;
        open(info, [&] {
            dialogs_->messages.clear();
            saved = applyTo(path("unknown.cfg"));
        });
        // Messages were cleared after loading, so these come from Apply, in this order. The loaded
        // width and quality are written back unchanged.
        QCOMPARE(dialogs_->messageTexts(), (QStringList{"Unknown Resolution", "Unknown Quality"}));
        QCOMPARE(int(saved.video_width), 100);
        QCOMPARE(int(saved.video_quality), 3);
        QCOMPARE(int(saved.frame_rate), 30);
    }

    // Values saved from Expert must load back the same on both pages and appear the same in the
    // command-line tool's config show output.
    void savedFileShowsTheSameOnBothPagesAndInTheCommandLine() {
        const QString target = path("roundtrip.cfg");
        SetupInfo info = sampleSetupRecord();
        info.gsensor_z = 44;
        open(info, [&] {
            combo("cmbQuality")->setCurrentIndex(0);
            combo("cmbBrightness")->setCurrentIndex(2); // "2"
            setAxes(0.4, 0.5, 1.3);
            spin("sedtRecordTimeMin")->setValue(0);
            spin("sedtRecordTimeSec")->setValue(40);
            spin("sedtEventBefore")->setValue(9);
            spin("sedtEventAfter")->setValue(11);
            group("rgAFonoff")->setItemIndex(1);
            combo("cboTZ")->setCurrentIndex(12);
            control<QDateEdit>("dtpikUserDate")->setDate(QDate(2026, 1, 31));
            control<QTimeEdit>("dtpikUserTime")->setTime(QTime(23, 0, 1));
            applyTo(target);
        });
        dialogs_->file_answers.enqueue(target);
        // Clears the handler left by open; the checks below read the controls after
        // btnMSettingClick returns.
        dialogs_->modal_handler = {};
        controller_->btnMSettingClick();
        // Unequal axis codes load on the Expert page.
        QCOMPARE(tabConfig()->currentIndex(), 1);
        QCOMPARE(combo("cmbQuality")->currentText(), QStringLiteral("Best"));
        QCOMPARE(combo("cmbBrightness")->currentText(), QStringLiteral("2"));
        QCOMPARE(axes(), (QList<double>{0.4, 0.5, 1.3}));
        QCOMPARE(spin("sedtRecordTimeMin")->value(), 0);
        QCOMPARE(spin("sedtRecordTimeSec")->value(), 40);
        QCOMPARE(spin("sedtEventBefore")->value(), 9);
        QCOMPARE(spin("sedtEventAfter")->value(), 11);
        QCOMPARE(group("rgAFonoff")->itemIndex(), 1);
        QCOMPARE(combo("cboTZ")->currentIndex(), 12);
        QCOMPARE(control<QDateEdit>("dtpikUserDate")->date(), QDate(2026, 1, 31));
        QCOMPARE(control<QTimeEdit>("dtpikUserTime")->time(), QTime(23, 0, 1));
        // On Express, list entry 0 and the unequal axes show as Best and User Set.
        clickTab(SettingsWindow::Page::Express);
        QCOMPARE(group("rgQuality")->itemIndex(), 0);
        QCOMPARE(group("rgGSensor")->itemIndex(), 3);

        QProcess cli;
        // The tool's path comes from the TREVANO_CLI_PATH macro. The checks look for whole
        // field=value (meaning) lines in its output.
        cli.start(QStringLiteral(TREVANO_CLI_PATH), {"config", "show", target});
        // Waits at most 10 s for the tool to exit.
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(cli.readAllStandardOutput()).split('\n');
        for (const char* expected :
             {"video_quality=30 (Best)", "brightness=6 (level +2)", "gsensor_x=25 (0.4 g)",
              "gsensor_y=31 (0.5 g)", "gsensor_z=81 (1.3 g)", "record_time=40 (0 min 40 s)",
              "event_before=9 (9 s before an event)", "event_after=11 (11 s after an event)",
              "mic_on=0 (off)", "time_zone=12 ((GMT) Western Europe Time, London, Lisbon, Casablanca)",
              "user_day=31 (2026-01-31)", "user_second=1 (23:00:01)"})
            QVERIFY2(lines.contains(QString::fromLatin1(expected)), expected);
    }

    // Not a check: with TREVANO_SCREENSHOT_DIR set, saves both pages as PNG for a look.
    void screenshots() {
        // Without the variable the slot is skipped, so normal runs write no images.
        const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("TREVANO_SCREENSHOT_DIR not set");
        SetupInfo info = sampleSetupRecord();
        open(info, [&] {
            // The short waits let the window paint before it is grabbed.
            QTest::qWait(50);
            QVERIFY(window_->grab().save(folder + "/settings-express.png"));
            tabConfig()->setCurrentIndex(1);
            // Show the disabled looks too.
            group("rgUserTimeActive")->setItemIndex(1);
            spin("sedtRecordTimeMin")->setValue(2);
            QTest::qWait(50);
            QVERIFY(window_->grab().save(folder + "/settings-expert.png"));
        });
    }
};

// QTEST_MAIN creates the application and runs every test slot; the moc include supplies the
// meta-object code for this file's QObject class.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings_window.moc"
