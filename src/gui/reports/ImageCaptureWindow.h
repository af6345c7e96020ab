#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class ImageCaptureWindow;
}

namespace trevano {

class ReportSourceProvider;
class EventReportWindow;
class UserDialogs;

// The Image Capture window: a small tool window, not modal, in which the user collects
// up to two captures (front and rear picture each) for the Event Report while the
// recording plays.
class ImageCaptureWindow : public QDialog {
    Q_OBJECT
public:
    ImageCaptureWindow(QWidget* parent, UserDialogs& dialogs, EventReportWindow& report);
    ~ImageCaptureWindow() override;

    Ui::ImageCaptureWindow& ui() { return *ui_; }
    void setSource(ReportSourceProvider* source) { source_ = source; }
    // Empties the collection (capture list, report list, image list).
    void clearCollection();

public slots:
    void btnAddImageClick();
    void btnClearImageClick();
    void btnNextStepClick();

private:
    void refreshCaptureList();

    std::unique_ptr<Ui::ImageCaptureWindow> ui_;
    UserDialogs& dialogs_;
    EventReportWindow& report_;
    ReportSourceProvider* source_ = nullptr;
};

} // namespace trevano
