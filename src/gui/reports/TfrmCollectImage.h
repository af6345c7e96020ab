#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TfrmCollectImage;
}

namespace trevano {

class ReportSourceProvider;
class TfrmAccPrint;
class UserDialogs;

// The Image Capture window: a small tool window, not modal, in which the user collects
// up to two captures (front and rear picture each) for the Event Report while the
// recording plays.
class TfrmCollectImage : public QDialog {
    Q_OBJECT
public:
    TfrmCollectImage(QWidget* parent, UserDialogs& dialogs, TfrmAccPrint& report);
    ~TfrmCollectImage() override;

    Ui::TfrmCollectImage& ui() { return *ui_; }
    void setSource(ReportSourceProvider* source) { source_ = source; }
    // Empties the collection (capture list, report list, image list).
    void clearCollection();

public slots:
    void btnAddImageClick();
    void btnClearImageClick();
    void btnNextStepClick();

private:
    void refreshCaptureList();

    std::unique_ptr<Ui::TfrmCollectImage> ui_;
    UserDialogs& dialogs_;
    TfrmAccPrint& report_;
    ReportSourceProvider* source_ = nullptr;
};

} // namespace trevano
