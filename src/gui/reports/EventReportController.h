#pragma once

#include <QObject>

namespace trevano {

class ReportSourceProvider;
class ImageCaptureWindow;

// The main window's "Event Print" button: shows the Image Capture window (not modal, so
// playback stays usable) with an empty collection.
class EventReportController : public QObject {
    Q_OBJECT
public:
    EventReportController(ImageCaptureWindow& capture_window, ReportSourceProvider& source,
                          QObject* parent = nullptr);

public slots:
    void btnMCaptureClick();

private:
    ImageCaptureWindow& capture_window_;
};

} // namespace trevano
