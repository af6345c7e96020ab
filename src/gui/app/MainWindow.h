#pragma once

#include "gui/app/AppState.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSizeGrip;
class QToolButton;

namespace Ui {
class MainWindow;
}

namespace trevano {

class InfoPage;
class PageSelector;
class SearchPage;
class VideoView;
class SkinLibrary;
class UserDialogs;
class WindowDragger;

// What the main window needs from outside.
struct MainWindowServices {
    UserDialogs& dialogs;
    // Full path of the skin bundle.
    QString skin_bundle_path;
    // Whether a network connection is alive (the maps download tiles only then).
    std::function<bool()> network_alive;
};

// The main window: its chrome, the page selectors and the process-wide state. Each
// subsystem's behaviour lives in its own controller, which the program's wiring creates and
// joins to this window's controls; this class lays out the window.
//
// The window opens at 1018 x 768 and may be resized (the grip in its lower right corner),
// maximised (the title strip's button or a double-click on the strip) and shown on the
// whole screen. The video area at the top takes whatever room the window has; the pages
// and the dashboard below keep their size and layout, centred at the bottom. On the whole
// screen only the views show, over a black ground, with the bar set by setFullScreenBar().
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // The views a recording can show at once: front, rear and up to four more (cabin,
    // sides, pillars), each a panel that holds a VideoView.
    static constexpr int kViewCount = 6;

    explicit MainWindow(MainWindowServices services, QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::MainWindow& ui() { return *ui_; }
    AppState& state() { return state_; }
    const SkinLibrary& skin() const { return *skin_; }
    PageSelector& pageSelector() { return *page_selector_; }
    SearchPage& searchPage() { return *search_page_; }
    InfoPage& infoPage() { return *info_page_; }
    VideoView& mainView() { return *main_view_; }
    VideoView& subView() { return *sub_view_; }
    // View 0 is the front view, 1 the rear view, 2.. the further ones (hidden until a
    // recording of three or more views shows them).
    VideoView& view(int index) { return *views_[static_cast<std::size_t>(index)]; }
    // The panel holding a view: pnlMainView, pnlSubView, pnlView3 .. pnlView6.
    QWidget& viewPanel(int index) { return *view_panels_[static_cast<std::size_t>(index)]; }
    UserDialogs& dialogs() { return services_.dialogs; }

    // The area the views share, in the window's coordinates, and the room they keep free
    // inside it: below the title strip and above the pages, or the whole screen.
    QRect viewArea() const;
    QMargins viewMargins() const;
    bool isFullScreenShown() const { return full_screen_; }
    bool isMaximisedShown() const { return maximised_; }
    // The bar of controls shown over the views on the whole screen (it shows and hides
    // itself); the window keeps it above the views.
    void setFullScreenBar(QWidget* bar);

    // Runs the steps of the window's first showing; false when it stopped early
    // (a missing skin picture).
    bool FormShow();

signals:
    void aboutRequested();
    // The window's first-showing steps ran up to the page pictures; the subsystems
    // follow with theirs.
    void formShown();
    // The window is closing: players stop and close before anything else goes.
    void closing();
    // A folder dropped on the window (scan it as "Folder" does), or an MP4 file (play it
    // as File Open does). Absolute local paths.
    void folderDropped(const QString& folder);
    void recordingDropped(const QString& file);
    // The video area or its margins changed (a resize, the whole screen and back).
    void viewAreaChanged(QRect area, QMargins margins);
    void fullScreenShown(bool full_screen);

public slots:
    void btnExitClick();
    void btnMinimizeClick();
    void btnHelpClick();
    // Maximised, or back to the size and place it had before.
    void btnMaximizeClick();
    // The views on the whole screen, or back in the window as it was.
    void setFullScreenShown(bool full_screen);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormClose();
    void loadChromePictures();
    void layoutChrome();
    void stackForFullScreen();
    // The window's bottom part (pages, dashboard) as designed, moved as one block.
    QPoint bottomOffset() const;

    std::unique_ptr<Ui::MainWindow> ui_;
    MainWindowServices services_;
    AppState state_;
    std::unique_ptr<SkinLibrary> skin_;
    PageSelector* page_selector_ = nullptr;
    WindowDragger* dragger_ = nullptr;
    SearchPage* search_page_ = nullptr;
    InfoPage* info_page_ = nullptr;
    VideoView* main_view_ = nullptr;
    VideoView* sub_view_ = nullptr;
    std::array<VideoView*, kViewCount> views_{};
    std::array<QWidget*, kViewCount> view_panels_{};
    bool closed_ = false;
    QToolButton* btnMaximize_ = nullptr;
    QSizeGrip* size_grip_ = nullptr;
    QWidget* full_screen_ground_ = nullptr;
    QWidget* full_screen_bar_ = nullptr;
    // The controls below the video area, with their places at the window's first size.
    std::vector<std::pair<QWidget*, QRect>> bottom_controls_;
    bool maximised_ = false;
    bool full_screen_ = false;
    QRect normal_geometry_; // before maximising
    QRect geometry_before_full_screen_;
};

} // namespace trevano
