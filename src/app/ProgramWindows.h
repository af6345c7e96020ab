#pragma once

// The wiring is reached only by what links trevano_app (the program and the tests of the
// whole program): windows and controllers in src/gui never know what joins them.
#ifndef TREVANO_APP_WIRING
#error "src/app is the program's wiring: link trevano_app; src/gui must not include it"
#endif

#include "gui/app/AboutBox.h"
#include "gui/app/MainWindow.h"
#include "gui/events/DrivingEventsWindow.h"
#include "gui/library/TraceMapWindow.h"
#include "gui/map/MapTileService.h"
#include "gui/reports/EcoReportWindow.h"
#include "gui/reports/EventReportWindow.h"
#include "gui/reports/ImageCaptureWindow.h"
#include "gui/reports/ScreenPrintWindow.h"
#include "gui/common/WindowOnDemand.h"
#include "gui/sensor/BigChartWindow.h"
#include "gui/settings/SettingsWindow.h"

#include <QList>

#include <memory>

namespace trevano {

class MainWindowControllers;

// The program's windows, created once in a fixed order (the main window first, so its
// creation runs before any other window exists) and kept until exit. The three that cost
// most to make and that only their buttons open (Settings, Big Chart, ECO Drive Report)
// are made when first opened: start-up does not pay for them.
class ProgramWindows {
public:
    explicit ProgramWindows(MainWindowServices services);
    ~ProgramWindows();

    MainWindow& main() { return main_; }
    AboutBox& about() { return about_; }
    SettingsWindow& setting() { return setting_.get(); }
    WindowOnDemand<SettingsWindow>& settingOnDemand() { return setting_; }
    ScreenPrintWindow& imagePrint() { return image_print_; }
    EventReportWindow& accPrint() { return acc_print_; }
    BigChartWindow& chartBig() { return chart_big_.get(); }
    WindowOnDemand<BigChartWindow>& chartBigOnDemand() { return chart_big_; }
    ImageCaptureWindow& collectImage() { return collect_image_; }
    EcoReportWindow& dataPrint() { return data_print_.get(); }
    WindowOnDemand<EcoReportWindow>& dataPrintOnDemand() { return data_print_; }
    TraceMapWindow& traceMap() { return trace_map_; }
    DrivingEventsWindow& eventsList() { return events_list_; }
    MainWindowControllers& controllers() { return *controllers_; }
    // The tiles every map of the program draws from.
    MapTileService& mapTiles() { return map_tiles_; }

    // The main window and its dialogs in creation order (those made on demand are made);
    // the events list, a tool window of the main window, is not among them.
    QList<QWidget*> all();

private:
    UserDialogs& dialogs_;
    // Before the windows: their maps draw from it until the end.
    MapTileService map_tiles_;
    MainWindow main_;
    AboutBox about_;
    WindowOnDemand<SettingsWindow> setting_;
    ScreenPrintWindow image_print_;
    EventReportWindow acc_print_;
    WindowOnDemand<BigChartWindow> chart_big_;
    ImageCaptureWindow collect_image_;
    WindowOnDemand<EcoReportWindow> data_print_;
    TraceMapWindow trace_map_;
    DrivingEventsWindow events_list_;
    // Made last: they wire every window together.
    std::unique_ptr<MainWindowControllers> controllers_;
};

} // namespace trevano
