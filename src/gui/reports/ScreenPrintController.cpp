#include "gui/reports/ScreenPrintController.h"

#include "gui/common/UserDialogs.h"
#include "gui/reports/ReportSourceProvider.h"
#include "gui/reports/ScreenPrintWindow.h"

namespace trevano {

ScreenPrintController::ScreenPrintController(ScreenPrintWindow& window, ReportSourceProvider& source,
                                             UserDialogs& dialogs, QObject* parent)
    : QObject(parent)
    , window_(window)
    , source_(source)
    , dialogs_(dialogs) {
    window_.setSource(&source_);
}

void ScreenPrintController::btnMImagePrintClick() {
    window_.setCapture(source_.viewPictures(), source_.informationPanel());
    // The map is drawn asynchronously and usually arrives once the window is up.
    source_.mapSnapshot(window_.mapReceiver());
    dialogs_.runModal(&window_);
}

} // namespace trevano
