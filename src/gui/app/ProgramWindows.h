#pragma once

#include "gui/app/TAboutBox.h"
#include "gui/app/TfrmMain.h"
#include "gui/reports/TfrmAccPrint.h"
#include "gui/reports/TfrmCollectImage.h"
#include "gui/reports/TfrmDataPrint.h"
#include "gui/reports/TfrmImagePrint.h"
#include "gui/library/TfrmTraceMap.h"
#include "gui/settings/TfrmSetting.h"
#include "gui/sensor/TfrmChartBig.h"

#include <QList>

#include <memory>

namespace trevano {

class MainWindowControllers;

// The program's windows, created once at start-up in a fixed order (the main window
// first, so its creation runs before any other window exists) and kept until exit.
class ProgramWindows {
public:
    explicit ProgramWindows(MainWindowServices services);
    ~ProgramWindows();

    TfrmMain& main() { return main_; }
    TAboutBox& about() { return about_; }
    TfrmSetting& setting() { return setting_; }
    TfrmImagePrint& imagePrint() { return image_print_; }
    TfrmAccPrint& accPrint() { return acc_print_; }
    TfrmChartBig& chartBig() { return chart_big_; }
    TfrmCollectImage& collectImage() { return collect_image_; }
    TfrmDataPrint& dataPrint() { return data_print_; }
    TfrmTraceMap& traceMap() { return trace_map_; }
    MainWindowControllers& controllers() { return *controllers_; }

    // Every window in creation order.
    QList<QWidget*> all();

private:
    UserDialogs& dialogs_;
    TfrmMain main_;
    TAboutBox about_;
    TfrmSetting setting_;
    TfrmImagePrint image_print_;
    TfrmAccPrint acc_print_;
    TfrmChartBig chart_big_;
    TfrmCollectImage collect_image_;
    TfrmDataPrint data_print_;
    TfrmTraceMap trace_map_;
    // Made last: they wire every window together.
    std::unique_ptr<MainWindowControllers> controllers_;
};

} // namespace trevano
