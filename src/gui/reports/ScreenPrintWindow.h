#pragma once

#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportDocument.h"

#include <QDialog>
#include <QImage>

#include <functional>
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
    // What the map box shows: nothing while the map of a capture is on its way, the map,
    // or a notice that the capture has none.
    enum class MapState { Waiting, Shown, Unavailable };
    // Where the map of the capture now in the window goes, for a source that draws it
    // later. It drops a picture arriving after the window is gone or after a newer
    // capture, so a late map never lands beside the wrong views.
    std::function<void(const QImage& map)> mapReceiver();
    // The map of the capture; a null picture shows that there is none.
    void setMapPicture(const QImage& map);
    const QImage& mapPicture() const { return map_; }
    MapState mapState() const { return map_state_; }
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
    void showMap();

    std::unique_ptr<Ui::ScreenPrintWindow> ui_;
    UserDialogs& dialogs_;
    ReportSourceProvider* source_ = nullptr;
    QImage front_;
    QImage rear_;
    QImage map_;
    MapState map_state_ = MapState::Waiting;
    // Counts the captures, so a map can tell whether its capture is still the one shown.
    quint64 capture_number_ = 0;
};

} // namespace trevano
