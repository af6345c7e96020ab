#include "app/MainWindowControllers.h"
#include "app/ProgramWindows.h"
#include "gui/app/PageSelector.h"
#include "gui/common/SkinLibrary.h"
#include "gui/map/MapWidget.h"
#include "gui/sensor/InfoPage.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/SpeedChart.h"
#include "ui_BigChartWindow.h"
#include "render/map/NetworkTileSource.h"
#include "ui_InfoPage.h"
#include "ui_MainWindow.h"
#include "ui_TraceMapWindow.h"

#include "ScriptedUserDialogs.h"
#include "TestPaths.h"

#include <QAction>
#include <QLabel>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QDir>
#include <QTest>

using namespace trevano;

class TestProgramWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The windows find their library in the user's data folder: a test one.
        QStandardPaths::setTestModeEnabled(true);
    }

    void allWindowsExistWithCaptions() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        const QStringList expected_classes{"MainWindow",         "AboutBox",          "SettingsWindow",
                                           "ScreenPrintWindow",  "EventReportWindow", "BigChartWindow",
                                           "ImageCaptureWindow", "EcoReportWindow",   "TraceMapWindow"};
        const QStringList expected_captions{"Trevano",      "About",     "Setting",       "Screen Print",
                                            "Event Report", "Big Chart", "Image Capture", "ECO Drive Report",
                                            "Road Track"};
        // The recorder's users and their scripts know the windows by these object names.
        const QStringList expected_object_names{"TfrmMain",         "TAboutBox",     "TfrmSetting",
                                                "TfrmImagePrint",   "TfrmAccPrint",  "TfrmChartBig",
                                                "TfrmCollectImage", "TfrmDataPrint", "TfrmTraceMap"};
        QStringList classes, captions, object_names;
        for (QWidget* window : windows.all()) {
            classes
                << QString::fromLatin1(window->metaObject()->className()).section(QStringLiteral("::"), -1);
            captions << window->windowTitle();
            object_names << window->objectName();
            QVERIFY(!window->isVisible());
        }
        QCOMPARE(classes, expected_classes);
        QCOMPARE(captions, expected_captions);
        QCOMPARE(object_names, expected_object_names);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void mainWindowChrome() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        MainWindow& main = windows.main();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.size(), QSize(1018, 768));
        QVERIFY(main.windowFlags().testFlag(Qt::FramelessWindowHint));
        auto& ui = main.ui();
        QCOMPARE(ui.tabSearchInfo->currentIndex(), 0);
        QVERIFY(!ui.tabSearchInfo->tabBar()->isVisible());
        QCOMPARE(ui.imgTabSearch->geometry(), QRect(1, 409, 254, 25));
        QCOMPARE(ui.imgTabInformation->pixmap().size(), QSize(254, 25));
        QCOMPARE(ui.btnMOpen->toolTip(), QStringLiteral("File Open"));
        QCOMPARE(ui.btnMCapture->toolTip(), QStringLiteral("Event Print"));
        QCOMPARE(ui.SpeedButton2->text(), QStringLiteral("Road Track"));
        // Without a connection the maps download nothing.
        auto* tiles = qobject_cast<NetworkTileSource*>(windows.mapTiles().source());
        QVERIFY(tiles);
        QCOMPARE(tiles->networkMode(), TileNetworkMode::Offline);
        QVERIFY(main.state().first_folder);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void aboutShowsModally() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        windows.main().ui().btnHelp->click();
        QCOMPARE(dialogs.modal_dialogs.size(), 1);
        QCOMPARE(dialogs.modal_dialogs.first(), static_cast<QDialog*>(&windows.about()));
        const QStringList texts = [&] {
            QStringList all;
            for (auto* label : windows.about().findChildren<QLabel*>())
                all << label->text();
            return all;
        }();
        QVERIFY(texts.contains("Product Name"));
        QVERIFY(texts.contains("Trevano"));
        QVERIFY(texts.contains("Version"));
        QVERIFY(texts.contains("1.7"));
    }

    // Settings, Big Chart and the ECO Drive Report are made when their buttons first open
    // them, not at start-up, and then show what was chosen before they existed.
    void windowsOnDemandAreMadeByTheirButtons() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        QCOMPARE(windows.settingOnDemand().ifMade(), nullptr);
        QCOMPARE(windows.chartBigOnDemand().ifMade(), nullptr);
        QCOMPARE(windows.dataPrintOnDemand().ifMade(), nullptr);

        auto& info = windows.main().infoPage().ui();
        const int other_unit = 1 - info.cmbSpeedUnit->currentIndex();
        info.cmbSpeedUnit->setCurrentIndex(other_unit);
        const SpeedUnit chosen = other_unit == SensorDisplayController::kKilometresPerHourItem
                                     ? SpeedUnit::KilometresPerHour
                                     : SpeedUnit::MilesPerHour;
        QCOMPARE(windows.controllers().sensor().speedUnit(), chosen);
        QCOMPARE(windows.chartBigOnDemand().ifMade(), nullptr);
        info.SpeedButton1->click();
        BigChartWindow* chart = windows.chartBigOnDemand().ifMade();
        QVERIFY(chart);
        QVERIFY(chart->isVisible());
        QCOMPARE(chart->ui().chartSpeed->speedUnit(), chosen);
        QCOMPARE(chart->parentWidget(), static_cast<QWidget*>(&windows.main()));
        chart->hide();

        windows.main().ui().btnMDataPrint->click();
        QVERIFY(windows.dataPrintOnDemand().ifMade());
        QCOMPARE(dialogs.modal_dialogs.last(), static_cast<QDialog*>(windows.dataPrintOnDemand().ifMade()));

        // Settings asks for the configuration file first; the window waits for one.
        windows.main().ui().btnMSetting->click();
        QVERIFY(windows.settingOnDemand().ifMade());
        QCOMPARE(dialogs.modal_dialogs.size(), 1);
    }

    // Both maps offer "Map Tiles..." in their context menu; it opens the tiles dialog on
    // the one tile source.
    void mapsOfferTheTilesChoice() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return false; }});
        const QList<QWidget*> maps{static_cast<QWidget*>(windows.main().infoPage().ui().wbrGoogleMap),
                                   static_cast<QWidget*>(windows.traceMap().ui().wbrGoogleMap)};
        for (QWidget* map : maps) {
            QCOMPARE(map->contextMenuPolicy(), Qt::ActionsContextMenu);
            QAction* choose = map->findChild<QAction*>(QStringLiteral("actMapTiles"));
            QVERIFY(choose);
            QCOMPARE(choose->text(), QStringLiteral("Map Tiles..."));
            // The dialog lives only while it is shown: look at it then.
            QStringList shown;
            dialogs.modal_handler = [&](QDialog* dialog) {
                shown << dialog->objectName();
                return int(QDialog::Rejected);
            };
            choose->trigger();
            QCOMPARE(shown, QStringList{QStringLiteral("MapTilesDialog")});
        }
    }

    void networkDecidesWhetherTilesAreDownloaded() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(MainWindowServices{dialogs, test::skinBundlePath(), [] { return true; }});
        auto* tiles = qobject_cast<NetworkTileSource*>(windows.mapTiles().source());
        QVERIFY(tiles);
        QCOMPARE(tiles->networkMode(), TileNetworkMode::Online);
        // Every map draws from that one source.
        QCOMPARE(windows.main().infoPage().ui().wbrGoogleMap->tileSource(), windows.mapTiles().source());
        QCOMPARE(windows.traceMap().ui().wbrGoogleMap->tileSource(), windows.mapTiles().source());
    }

    // Without the skin bundle the program still starts: one "Fail loading skin", then
    // the first showing stops at its first picture with a clear error.
    void missingSkinStillStarts() {
        ScriptedUserDialogs dialogs;
        ProgramWindows windows(
            MainWindowServices{dialogs, QStringLiteral("/nonexistent/DovuzAdor.rcc"), [] { return false; }});
        QCOMPARE(dialogs.messageTexts(), QStringList{"Fail loading skin"});
        QVERIFY(!windows.main().FormShow());
        QCOMPARE(dialogs.messageTexts(),
                 (QStringList{"Fail loading skin", "Resource tab1_search_nor not found"}));
        // A later picture load reports again instead of crashing.
        windows.main().pageSelector().tabSearchInfoChange(1);
        QCOMPARE(dialogs.messages.size(), 3);
        QCOMPARE(dialogs.messages.last().text, QStringLiteral("Resource tab_search_nor not found"));
        // Kind pictures stay empty without a message.
        QVERIFY(windows.main().skin().image(QStringLiteral("event1_nor")).isNull());
        QCOMPARE(dialogs.messages.size(), 3);
    }

    void everySkinNameResolves() {
        ScriptedUserDialogs dialogs;
        SkinLibrary skin(test::skinBundlePath(), dialogs);
        QVERIFY(skin.load());
        QStringList names{"tab_search_nor",  "tab1_search_nor", "tab_search_over", "tab1_search_over",
                          "tab1_search_sel", "tab_info_nor",    "tab1_info_nor",   "tab_info_over",
                          "tab1_info_over",  "tab_info_sel",    "speed1_0",        "gsensor_orange",
                          "gsensor_red"};
        for (int i = 1; i <= 5; ++i)
            for (const char* stem : {"speed_plus", "speed1_plus", "speed_minus", "speed1_minus"})
                names << QString::fromLatin1(stem) + QString::number(i);
        for (const QString& name : names)
            QVERIFY2(!skin.bitmap(name).isNull(), qPrintable(name));
        for (const QString& name :
             {QStringLiteral("event1_nor"), QStringLiteral("event2_nor"), QStringLiteral("event3_nor")})
            QVERIFY2(!skin.image(name).isNull(), qPrintable(name));
        QCOMPARE(skin.bitmap("tab_info_nor").size(), QSize(254, 25));
        QCOMPARE(skin.bitmap("gsensor_red").size(), QSize(15, 15));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The bundle keeps each picture's pixels, drawn when the program is built: they must
    // be what drawing its SVG gives, pixel for pixel, and every SVG must be in it.
    void bundlePicturesAreTheirSvgDrawn() {
        ScriptedUserDialogs dialogs;
        SkinLibrary skin(test::skinBundlePath(), dialogs);
        QVERIFY(skin.load());
        const QFileInfoList sources =
            QDir(QStringLiteral(TREVANO_SKIN_SOURCE_DIR)).entryInfoList({QStringLiteral("*.svg")}, QDir::Files);
        QVERIFY(sources.size() > 50);
        for (const QFileInfo& source : sources) {
            const QString name = source.completeBaseName();
            QVERIFY2(SkinLibrary::resourcePath(name).endsWith(QLatin1String(".pix")), qPrintable(name));
            const QImage drawn = QImage(source.filePath()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(!drawn.isNull(), qPrintable(source.filePath()));
            const QImage kept = skin.image(name).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(kept == drawn, qPrintable(name));
        }
    }
};

QTEST_MAIN(TestProgramWindows)
#include "tst_program_windows.moc"
