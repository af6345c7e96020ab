#pragma once

#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportDocument.h"

#include <QDialog>
#include <QImage>

#include <memory>

namespace Ui {
class ScreenPrintWindow;
}

namespace trevano {

class UserDialogs;

// The Screen Print window: the two captured views with the time, position and speed,
// printed as the "Image Report" or saved as two image files.
class ScreenPrintWindow : public QDialog {
    Q_OBJECT
public:
    ScreenPrintWindow(QWidget* parent, UserDialogs& dialogs);
    ~ScreenPrintWindow() override;

    Ui::ScreenPrintWindow& ui() { return *ui_; }
    // Where "Save Image" reads the time it stamps (the information panel's time now).
    void setSource(ReportSourceProvider* source) { source_ = source; }
    // Puts a capture into the window: both pictures and every field.
    void setCapture(const QImage& front, const QImage& rear, const InformationPanelValues& values);
    const QImage& frontPicture() const { return front_; }
    const QImage& rearPicture() const { return rear_; }
    ReportDocument reportDocument() const;
    // Where "Save Image" stamps `text` into a picture of the given size.
    static QRect timeStampArea(const QSize& picture, const QString& text);

public slots:
    void btnSPPreviewClick();
    void btnSPSaveImageClick();
    void btnSPCloseClick();

private:
    void stampTime();
    void showPictures();

    std::unique_ptr<Ui::ScreenPrintWindow> ui_;
    UserDialogs& dialogs_;
    ReportSourceProvider* source_ = nullptr;
    QImage front_;
    QImage rear_;
};

} // namespace trevano
