#pragma once

#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportDocument.h"

#include <QDialog>
#include <QImage>

#include <QList>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace Ui {
class ScreenPrintWindow;
}

namespace trevano {

class UserDialogs;

// The Screen Print window: the captured views with the time, position and speed, printed
// as the "Image Report" or saved as one image file per view. A recording of three or more
// views shows them all in a grid where the two pictures go.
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
    // The same for every view of the recording: the first two are the front and rear
    // pictures, the others follow them.
    void setCapture(const std::vector<ViewPicture>& views, const InformationPanelValues& values);
    const QImage& frontPicture() const { return front_; }
    const QImage& rearPicture() const { return rear_; }
    // Two for a recording of one or two views; every view's otherwise.
    int viewCount() const { return 2 + int(further_.size()); }
    // A view's picture and name, 0 being the front view.
    const QImage& picture(int view) const;
    QString viewLabel(int view) const;
    // The box a view's picture is shown in (imgCaptureMain, imgCaptureSub, imgCaptureView3 …).
    QLabel* pictureBox(int view) const;
    // Where "Save Image" writes a view's picture for the chosen name: "_1" and "_2" for the
    // front and rear views, then the view's number and its camera's name ("shot_3_interior.jpg"),
    // or its number alone when the camera has no name.
    static QString viewFilePath(const QString& front_path, int view, const QString& role_name);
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
    // The two boxes where they were made for two views, or every view's box in a grid.
    void arrangeBoxes();

    std::unique_ptr<Ui::ScreenPrintWindow> ui_;
    UserDialogs& dialogs_;
    ReportSourceProvider* source_ = nullptr;
    QImage front_;
    QImage rear_;
    // The front and rear views' names, and views 3 and on (pictures in 32-bit colour).
    std::array<QString, 2> labels_{QStringLiteral("Front"), QStringLiteral("Rear")};
    std::vector<ViewPicture> further_;
    std::array<QLabel*, 4> further_boxes_{};
    // imgCaptureMain's and imgCaptureSub's places as the form makes them.
    QRect main_box_;
    QRect sub_box_;
    QImage map_;
    MapState map_state_ = MapState::Waiting;
    // Counts the captures, so a map can tell whether its capture is still the one shown.
    quint64 capture_number_ = 0;
};

} // namespace trevano
