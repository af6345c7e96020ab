#include "gui/reports/EventReportController.h"

#include "gui/reports/ImageCaptureWindow.h"

namespace trevano {

EventReportController::EventReportController(ImageCaptureWindow& capture_window, ReportSourceProvider& source,
                                             QObject* parent)
    : QObject(parent)
    , capture_window_(capture_window) {
    capture_window_.setSource(&source);
}

void EventReportController::btnMCaptureClick() {
    capture_window_.show();
    capture_window_.raise();
    capture_window_.clearCollection();
}

} // namespace trevano
