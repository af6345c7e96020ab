#pragma once

#include <QObject>

namespace trevano {

class ReportSourceProvider;
class TfrmCollectImage;

// The main window's "Event Print" button: shows the Image Capture window (not modal, so
// playback stays usable) with an empty collection.
class EventReportController : public QObject {
    Q_OBJECT
public:
    EventReportController(TfrmCollectImage& capture_window, ReportSourceProvider& source,
                          QObject* parent = nullptr);

public slots:
    void btnMCaptureClick();

private:
    TfrmCollectImage& capture_window_;
};

} // namespace trevano
