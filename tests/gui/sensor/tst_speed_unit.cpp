#include "../../core/library/LibraryFixture.h"
#include "GpsRecordFixtures.h"
#include "SensorDisplayFixture.h"
#include "SensorGuiTestMain.h"

#include "gui/library/FileListHeaderView.h"
#include "gui/library/LibraryController.h"
#include "gui/library/SearchPage.h"
#include "gui/sensor/SpeedChart.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "ui_BigChartWindow.h"
#include "ui_InfoPage.h"
#include "ui_SearchPage.h"

#include <QComboBox>
#include <QFile>
#include <QLineSeries>
#include <QSettings>
#include <QTemporaryDir>
#include <QValueAxis>

using namespace trevano;

Q_DECLARE_METATYPE(SpeedUnit)

namespace {

// Picks the unit in the information page's unit box as the user does.
void chooseUnit(Ui::InfoPage& ui, const QString& unit_text) {
    const int item = ui.cmbSpeedUnit->findText(unit_text);
    QVERIFY2(item >= 0, qPrintable(unit_text));
    ui.cmbSpeedUnit->setCurrentIndex(item);
}

} // namespace

class TestSpeedUnit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The settings of this run live in a folder of their own.
        QVERIFY(settings_dir_.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }
    void init() { QSettings().remove(QLatin1String(SpeedUnitSetting::kKey)); }

    void milesPerHourUntilChosen() {
        test::SensorDisplayFixture f;
        QCOMPARE(f.controller->speedUnit(), SpeedUnit::MilesPerHour);
        QCOMPARE(f.page.ui().cmbSpeedUnit->currentText(), QStringLiteral("mph"));
        QCOMPARE(f.chart_big.ui().chartSpeed->valueAxis()->titleText(), QStringLiteral("mph"));
        QCOMPARE(f.speed.toolTip(), QStringLiteral("Speed (mph)"));
    }

    void speedsFollowTheChosenUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("fix_mph");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("axis_max");
        // The fixture's fix gives 62.5 or 11.5 mph (its knots are half a mile per hour
        // above the whole number); km/h are truncated as mph are, from the fix's knots.
        // The axis: a round number above the fastest point, at least 60 mph or 100 km/h.
        QTest::newRow("mph, 62") << "mph" << 62 << 62 << 80.0;
        QTest::newRow("km/h, 62") << "km/h" << 62 << 100 << 150.0; // 100.58 km/h
        QTest::newRow("mph, 11") << "mph" << 11 << 11 << 60.0;
        QTest::newRow("km/h, 11") << "km/h" << 11 << 18 << 100.0; // 18.51 km/h
        QTest::newRow("km/h, 0") << "km/h" << 0 << 0 << 100.0;
        // Above the old fixed top of 230: on the axis all the same.
        QTest::newRow("mph, 240") << "mph" << 240 << 240 << 300.0;
    }
    void speedsFollowTheChosenUnit() {
        QFETCH(QString, unit);
        QFETCH(int, fix_mph);
        QFETCH(int, shown);
        QFETCH(double, axis_max);
        test::SensorDisplayFixture f;
        Ui::InfoPage& ui = f.page.ui();
        f.data->gps = {test::validFix(1000, 47.6, -122.3, fix_mph)};
        f.data->timeline.build(f.data->gps);
        f.controller->recordingOpened();
        f.controller->trbarProgressChange(1500);
        QCOMPARE(f.speed.intValue(), fix_mph); // miles per hour until the user picks

        // The read-out changes as soon as the unit is picked.
        chooseUnit(ui, unit);
        QCOMPARE(f.speed.intValue(), shown);
        QCOMPARE(f.speed.digitCount(), 3);
        QCOMPARE(f.speed.property(SensorDisplayController::kSpeedMphProperty).toInt(), fix_mph);
        QCOMPARE(f.speed.toolTip(), QStringLiteral("Speed (%1)").arg(unit));
        // And the next second is shown in it too.
        f.speed.display(QStringLiteral("999"));
        f.controller->resetLastShownSecond();
        f.controller->trbarProgressChange(1500);
        QCOMPARE(f.speed.intValue(), shown);

        // The Big Chart's speed axis is titled with the unit, fitted to round numbers above
        // the curve, and the curve is drawn in it with the numbers the read-out shows.
        f.chart_big.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.chart_big));
        SpeedChart* chart = f.chart_big.ui().chartSpeed;
        QCOMPARE(chart->valueAxis()->titleText(), unit);
        QCOMPARE(chart->valueAxis()->min(), 0.0);
        QCOMPARE(chart->valueAxis()->max(), axis_max);
        const QList<QPointF> points = chart->curvePoints(0);
        QCOMPARE(points.size(), 1);
        QCOMPARE(points.first().y(), double(shown));

        // The choice is kept: the next start shows the same unit.
        QCOMPARE(SensorUnits::speedUnitText(SpeedUnitSetting::load()), unit);
        test::SensorDisplayFixture next;
        QCOMPARE(next.page.ui().cmbSpeedUnit->currentText(), unit);
        QCOMPARE(next.chart_big.ui().chartSpeed->valueAxis()->titleText(), unit);
    }

    void searchThresholdIsTypedInTheChosenUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("found");
        // Every recording of the library drove 100 knots: 115 mph, 185 km/h.
        QTest::newRow("mph 114") << "mph"
                                 << "114" << 2;
        QTest::newRow("mph 115") << "mph"
                                 << "115" << 0;
        QTest::newRow("km/h 184") << "km/h"
                                  << "184" << 2;
        QTest::newRow("km/h 186") << "km/h"
                                  << "186" << 0;
        // 150 mph would find nothing; 150 km/h (93 mph) finds both.
        QTest::newRow("km/h 150") << "km/h"
                                  << "150" << 2;
    }
    void searchThresholdIsTypedInTheChosenUnit() {
        QFETCH(QString, unit);
        QFETCH(QString, typed);
        QFETCH(int, found);
        QTemporaryDir dir;
        const QString folder = dir.filePath("card");
        test::FakeRecordings recordings;
        for (const QString name : {"rec_141023_100300_1.mp4", "evt_141023_100100_1.mp4"}) {
            QDir().mkpath(folder + "/DCIM");
            QFile file(folder + "/DCIM/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("recording");
            file.close();
            recordings.records_by_name[name] = {test::gSensorRecord(200, 200, 200),
                                                test::validFix("3730.0000", 'N', "12700.0000", 'E', "100.0")};
        }
        // The unit is picked on the information page; the search page reads the setting.
        test::SensorDisplayFixture display;
        chooseUnit(display.page.ui(), unit);

        ScriptedUserDialogs dialogs;
        SkinLibrary skin(dir.filePath("no-skin.rcc"), dialogs);
        SearchPage page;
        AppState state;
        LibraryController controller(page, dialogs, skin, state, dir.filePath("library.db"),
                                     recordings.reader());
        dialogs.folder_answers.enqueue(folder);
        controller.btnFolderChoiceClick();
        controller.fileList().setAllChecked(true);
        controller.btnMakeDBClick();
        auto& ui = page.ui();
        ui.chkSpeed->setChecked(true);
        ui.edtMSpeed->setText(typed);
        const int messages = int(dialogs.messages.size());
        controller.btnSearchClick();
        int listed = 0;
        for (int row = 0; row < ui.asgrdFileList->rowCount(); ++row)
            if (ui.asgrdFileList->item(row, FileListGrid::kNameColumn) &&
                !ui.asgrdFileList->item(row, FileListGrid::kNameColumn)->text().isEmpty())
                ++listed;
        if (found == 0) {
            QCOMPARE(dialogs.messages.size(), messages + 1);
            QVERIFY2(dialogs.messageTexts().last().startsWith(
                         QStringLiteral("No recording matches the search conditions.")),
                     qPrintable(dialogs.messageTexts().last()));
        } else {
            QCOMPARE(dialogs.messages.size(), messages);
            QCOMPARE(listed, found);
        }
    }

    // The word beside the search page's speed threshold names the unit it is typed in:
    // the unit kept from before when the page opens, and a newly picked one at once.
    void searchPageNamesTheThresholdUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("other_unit");
        QTest::addColumn<QString>("other_label");
        QTest::newRow("mph") << "mph"
                             << "mph"
                             << "km/h"
                             << "km/h";
        QTest::newRow("km/h") << "km/h"
                              << "km/h"
                              << "mph"
                              << "mph";
    }
    void searchPageNamesTheThresholdUnit() {
        QFETCH(QString, unit);
        QFETCH(QString, label);
        QFETCH(QString, other_unit);
        QFETCH(QString, other_label);
        test::SensorDisplayFixture display;
        chooseUnit(display.page.ui(), unit);

        QTemporaryDir dir;
        ScriptedUserDialogs dialogs;
        SkinLibrary skin(dir.filePath("no-skin.rcc"), dialogs);
        SearchPage page;
        AppState state;
        LibraryController controller(page, dialogs, skin, state, dir.filePath("library.db"));
        QCOMPARE(page.ui().lblSpeedUnit->text(), label);
        // Wired as the main window wires them.
        connect(display.controller.get(), &SensorDisplayController::speedUnitChanged, &controller,
                &LibraryController::setSpeedUnit);
        chooseUnit(display.page.ui(), other_unit);
        QCOMPARE(page.ui().lblSpeedUnit->text(), other_label);
    }

private:
    QTemporaryDir settings_dir_;
};

TREVANO_SENSOR_GUI_TEST_MAIN(TestSpeedUnit)
#include "tst_speed_unit.moc"
