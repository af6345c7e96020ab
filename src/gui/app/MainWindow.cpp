#include "gui/app/MainWindow.h"

#include "core/library/RecordingName.h"
#include "core/playback/PairViewGeometry.h"

#include "gui/app/PageSelector.h"
#include "gui/app/WindowDragger.h"
#include "gui/common/SkinLibrary.h"
#include "gui/common/UserDialogs.h"
#include "gui/common/UserPreferences.h"
#include "gui/library/SearchPage.h"
#include "gui/playback/VideoView.h"
#include "gui/sensor/InfoPage.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSizeGrip>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace trevano {

namespace {

// What a drop brings: the first local folder or MP4 file among its addresses.
struct DroppedPath {
    QString path;
    bool folder = false;
};

DroppedPath droppedPath(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return {};
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo target(url.toLocalFile());
        if (target.isDir())
            return {target.absoluteFilePath(), true};
        if (target.isFile() && RecordingName::isRecording(target.fileName()))
            return {target.absoluteFilePath(), false};
    }
    return {};
}

constexpr int kClientWidth = 1018;
constexpr int kClientHeight = 768;
// The video area at the first size: below the title strip, above the page pictures.
constexpr int kViewAreaTop = 23;
constexpr int kViewAreaBottom = 405;
// Smaller than this and the views would have next to no room above the pages.
constexpr int kMinimumHeight = 600;
constexpr int kTitleHeight = 27;
constexpr int kDashHeight = 106;
constexpr int kChromeButton_px = 20;

// Puts a widget into a container, filling it.
template <typename Child> Child* fill(QWidget* container, Child* child) {
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return child;
}
} // namespace

MainWindow::MainWindow(MainWindowServices services, QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::MainWindow>())
    , services_(std::move(services)) {
    ui_->setupUi(this);
    FormCreate();
}

MainWindow::~MainWindow() {
    FormClose();
}

void MainWindow::FormCreate() {
    // The window draws its own title strip and is moved by it and by the dashboard.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    state_.decimal_comma_mode = decimalCommaModeFor(QLocale());

    // Opens at the size it was designed for; it may grow (the video area takes the room)
    // and shrink down to a size where the pages still fit.
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kClientWidth, kMinimumHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Where it was last, if its title strip is still on a screen.
    if (const auto position = UserPreferences::windowPosition()) {
        const QPoint title = *position + QPoint(kClientWidth / 2, 8);
        for (const QScreen* screen : QGuiApplication::screens())
            if (screen->availableGeometry().contains(title)) {
                move(*position);
                break;
            }
    }

    skin_ = std::make_unique<SkinLibrary>(services_.skin_bundle_path, services_.dialogs);
    if (!skin_->load())
        services_.dialogs.showMessage(this, MessageKind::Error, QStringLiteral("Fail loading skin"));
    loadChromePictures();

    // The pager's own tabs are hidden: the two pictures above it switch pages.
    ui_->tabSearchInfo->tabBar()->hide();
    for (int page = 0; page < ui_->tabSearchInfo->count(); ++page)
        ui_->tabSearchInfo->setTabEnabled(page, false);
    ui_->tabSearchInfo->widget(0)->setEnabled(true);
    ui_->tabSearchInfo->widget(1)->setEnabled(true);
    search_page_ = fill(ui_->tabSearch, new SearchPage);
    info_page_ = fill(ui_->tabInfo, new InfoPage);
    main_view_ = fill(ui_->pnlMainView, new VideoView);
    sub_view_ = fill(ui_->pnlSubView, new VideoView);
    main_view_->setObjectName(QStringLiteral("MainVideoView"));
    sub_view_->setObjectName(QStringLiteral("SubVideoView"));
    views_[0] = main_view_;
    views_[1] = sub_view_;
    view_panels_[0] = ui_->pnlMainView;
    view_panels_[1] = ui_->pnlSubView;
    // The further views' panels look like the two above and sit with them, under the
    // guide and the corner shapes; they show only for recordings of three or more views.
    for (int index = 2; index < kViewCount; ++index) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("pnlView%1").arg(index + 1));
        panel->setStyleSheet(ui_->pnlSubView->styleSheet());
        panel->hide();
        panel->stackUnder(ui_->ViewIGuide_Shp);
        view_panels_[static_cast<std::size_t>(index)] = panel;
        views_[static_cast<std::size_t>(index)] = fill(panel, new VideoView);
        views_[static_cast<std::size_t>(index)]->setObjectName(QStringLiteral("VideoView%1").arg(index + 1));
    }
    // The panels take the mouse (clicks, double-clicks, drags); the pictures only show.
    for (VideoView* view : views_)
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
    page_selector_ =
        new PageSelector(*ui_->imgTabSearch, *ui_->imgTabInformation, *ui_->tabSearchInfo, *skin_, this);

    dragger_ = new WindowDragger(*this, this);
    dragger_->addHandle(*ui_->imgTitle);
    dragger_->addHandle(*ui_->imgCtrlDash);
    // A double-click on the title strip maximises the window, as the button beside it does.
    ui_->imgTitle->installEventFilter(this);

    btnMaximize_ = new QToolButton(this);
    btnMaximize_->setObjectName(QStringLiteral("btnMaximize"));
    btnMaximize_->setToolTip(QStringLiteral("Maximize"));
    btnMaximize_->setIconSize(QSize(kChromeButton_px, kChromeButton_px));
    btnMaximize_->setIcon(QIcon(skin_->image(QStringLiteral("btn_maximize"))));
    btnMaximize_->resize(kChromeButton_px, kChromeButton_px);
    connect(btnMaximize_, &QToolButton::clicked, this, &MainWindow::btnMaximizeClick);
    size_grip_ = new QSizeGrip(this);
    size_grip_->setObjectName(QStringLiteral("grpResize"));
    size_grip_->setToolTip(QStringLiteral("Drag to resize the window"));
    // On the whole screen only the views and their bar show, over this black ground.
    full_screen_ground_ = new QWidget(this);
    full_screen_ground_->setObjectName(QStringLiteral("pnlFullScreenGround"));
    full_screen_ground_->setAttribute(Qt::WA_StyledBackground);
    full_screen_ground_->setStyleSheet(QStringLiteral("background: black;"));
    full_screen_ground_->hide();
    // Everything below the video area moves as one block when the window changes size.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->geometry().top() >= kViewAreaBottom)
            bottom_controls_.emplace_back(child, child->geometry());
    layoutChrome();

    connect(ui_->btnExit, &QToolButton::clicked, this, &MainWindow::btnExitClick);
    connect(ui_->btnMinimize, &QToolButton::clicked, this, &MainWindow::btnMinimizeClick);
    connect(ui_->btnHelp, &QToolButton::clicked, this, &MainWindow::btnHelpClick);
    // A card folder or a recording may be dropped anywhere on the window.
    setAcceptDrops(true);
    // F1 opens the same box as "?": it lists the keyboard shortcuts.
    auto* help_key = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help_key->setContext(Qt::WindowShortcut);
    connect(help_key, &QShortcut::activated, this, &MainWindow::btnHelpClick);

    state_.list_play_row = 0;
    state_.first_folder = true;
}

void MainWindow::loadChromePictures() {
    // Chrome pictures are decoration: a missing one leaves the control plain.
    ui_->imgTitle->setPixmap(skin_->image(QStringLiteral("title_bar")));
    ui_->imgCtrlDash->setPixmap(skin_->image(QStringLiteral("ctrl_dash")));
    ui_->imgMainView1->setPixmap(skin_->image(QStringLiteral("main_view_bg")));
    const struct {
        QToolButton* button;
        const char* picture;
    } buttons[] = {
        {ui_->btnHelp, "btn_help"},
        {ui_->btnMinimize, "btn_minimize"},
        {ui_->btnExit, "btn_exit"},
        {ui_->btnMOpen, "btn_open_nor"},
        {ui_->btnMImagePrint, "btn_screen_print_nor"},
        {ui_->btnMSetting, "btn_setting_nor"},
        {ui_->btnMDataPrint, "btn_data_print_nor"},
        {ui_->btnMCapture, "btn_capture_nor"},
    };
    for (const auto& entry : buttons) {
        const QPixmap picture = skin_->image(QLatin1String(entry.picture));
        if (!picture.isNull()) {
            entry.button->setIcon(QIcon(picture));
            entry.button->setIconSize(entry.button->size());
        }
    }
    const struct {
        QToolButton* button;
        const char* picture;
    } playback_buttons[] = {
        {ui_->btnCtrlPrevFile, "btn_prev_file"}, {ui_->btnCtrlFastRewind, "btn_backward"},
        {ui_->btnCtrlPlay, "btn_play"},          {ui_->btnCtrlPause, "btn_pause"},
        {ui_->btnCtrlStop, "btn_stop"},          {ui_->btnCtrlFastForward, "btn_forward"},
        {ui_->btnCtrlNextFile, "btn_next_file"},
    };
    for (const auto& entry : playback_buttons) {
        const QString stem = QLatin1String(entry.picture);
        QIcon icon(skin_->image(stem + QStringLiteral("_nor")));
        icon.addPixmap(skin_->image(stem + QStringLiteral("_over")), QIcon::Active);
        icon.addPixmap(skin_->image(stem + QStringLiteral("_dis")), QIcon::Disabled);
        entry.button->setIcon(icon);
        entry.button->setIconSize(entry.button->size());
    }
    setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; }"
        "QToolButton#SpeedButton2 { color: #9fd3ff; font-weight: bold; }"
        "QToolButton#SpeedButton2:hover { color: #ffffff; text-decoration: underline; }"
        "QTabWidget::pane { border: none; background: #0d0f12; }"
        "QTabWidget > QWidget, QTabWidget QStackedWidget > QWidget { background: #0d0f12; }"
        "QSlider::groove:horizontal { height: 4px; background: #2a2f36; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: #2fa8ff; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 12px; margin: -5px 0; border-radius: 6px;"
        "  background: qradialgradient(cx:0.4, cy:0.4, radius:0.8, stop:0 #ffffff, stop:1 #9fb4c8); }"
        "QLCDNumber#AdvSmoothLedLabel1 { color: #37d67a; background: transparent; }"
        // The pages below the views share the dashboard's dark look.
        "QTabWidget QLabel { color: #c9d3de; }"
        "QTabWidget QPushButton { color: #e6edf5; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
        "  stop:0 #343b45, stop:1 #1d2127); border: 1px solid #3a414b; border-radius: 3px; padding: 2px 6px; "
        "}"
        "QTabWidget QPushButton:hover { border-color: #2fa8ff; }"
        "QTabWidget QPushButton:checked, QTabWidget QPushButton:pressed { background: #1b4d80; border-color: "
        "#2fa8ff; }"
        "QTabWidget QPushButton:disabled { color: #5c6570; }"
        // No spin box: the pages have none, and the rule would reach the Setting window's
        // (a window of this one), whose arrows a style-sheet border takes away.
        "QTabWidget QLineEdit, QTabWidget QDateEdit, QTabWidget QComboBox {"
        "  color: #e6edf5; background: #15181c; border: 1px solid #3a414b; border-radius: 2px;"
        "  selection-background-color: #2fa8ff; }"
        "QTabWidget QProgressBar { color: #e6edf5; background: #15181c; border: 1px solid #3a414b;"
        "  border-radius: 2px; text-align: center; }"
        "QTabWidget QProgressBar::chunk { background: #2fa8ff; }"));
}

bool MainWindow::FormShow() {
    ui_->pnlMainView->hide();
    if (!page_selector_->showInitial())
        return false;
    emit formShown();
    page_selector_->setActivePage(PageSelector::Page::Search);
    return true;
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    UserPreferences::setWindowPosition(pos());
    emit closing();
    FormClose();
    event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPath(event->mimeData()).path.isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedPath(event->mimeData()).path.isEmpty())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const DroppedPath dropped = droppedPath(event->mimeData());
    if (dropped.path.isEmpty())
        return;
    event->acceptProposedAction();
    if (dropped.folder)
        emit folderDropped(dropped.path);
    else
        emit recordingDropped(dropped.path);
}

QPoint MainWindow::bottomOffset() const {
    // Centred across, at the bottom.
    return QPoint(std::max(0, (width() - kClientWidth) / 2), height() - kClientHeight);
}

QRect MainWindow::viewArea() const {
    if (full_screen_)
        return rect();
    return QRect(0, kViewAreaTop, width(),
                 std::max(0, kViewAreaBottom - kViewAreaTop + height() - kClientHeight));
}

QMargins MainWindow::viewMargins() const {
    return full_screen_ ? PairViewGeometry::kFullScreenMargins : PairViewGeometry::kWindowMargins;
}

void MainWindow::layoutChrome() {
    // The title strip's buttons stay at its right end: help, minimise, maximise, close.
    const int right = width();
    QToolButton* const title_buttons[] = {ui_->btnHelp, ui_->btnMinimize, btnMaximize_, ui_->btnExit};
    for (int i = 0; i < 4; ++i)
        if (title_buttons[i])
            title_buttons[i]->move(right - 23 - (3 - i) * 28, 1);
    const QPoint offset = bottomOffset();
    for (const auto& [control, designed] : bottom_controls_)
        control->move(designed.topLeft() + offset);
    ui_->imgMainView1->setGeometry(viewArea().left(), kViewAreaTop, width(), viewArea().height());
    if (size_grip_) {
        size_grip_->resize(size_grip_->sizeHint());
        size_grip_->move(width() - size_grip_->width(), height() - size_grip_->height());
        size_grip_->setVisible(!full_screen_ && !maximised_);
        size_grip_->raise();
    }
    if (full_screen_ground_)
        full_screen_ground_->setGeometry(rect());
    emit viewAreaChanged(viewArea(), viewMargins());
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChrome();
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (full_screen_)
        return;
    // The title strip and the dashboard run across the whole width: their pictures are
    // drawn at their own size and their edge columns carried on to the window's edges.
    QPainter painter(this);
    const auto extend = [&painter](const QLabel* label, int left_end, int right_start, int right_end) {
        const QPixmap picture = label->pixmap();
        if (picture.isNull())
            return;
        const QRect at = label->geometry();
        const int last = picture.width() - 1;
        if (left_end > 0)
            painter.drawPixmap(QRect(0, at.top(), left_end, at.height()), picture,
                               QRect(0, 0, 1, picture.height()));
        if (right_end > right_start)
            painter.drawPixmap(QRect(right_start, at.top(), right_end - right_start, at.height()), picture,
                               QRect(last, 0, 1, picture.height()));
    };
    const QRect title = ui_->imgTitle->geometry();
    extend(ui_->imgTitle, 0, title.right() + 1, width());
    const QRect dash = ui_->imgCtrlDash->geometry();
    extend(ui_->imgCtrlDash, dash.left(), dash.right() + 1, width());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->imgTitle && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        btnMaximizeClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::btnMaximizeClick() {
    if (full_screen_)
        return;
    const QScreen* screen = this->screen();
    if (!maximised_) {
        normal_geometry_ = geometry();
        maximised_ = true;
        showMaximized();
        // Without a window manager nobody else sizes the window.
        if (screen)
            setGeometry(screen->availableGeometry());
        btnMaximize_->setToolTip(QStringLiteral("Restore"));
    } else {
        maximised_ = false;
        showNormal();
        setGeometry(normal_geometry_);
        btnMaximize_->setToolTip(QStringLiteral("Maximize"));
    }
    layoutChrome();
}

void MainWindow::setFullScreenBar(QWidget* bar) {
    full_screen_bar_ = bar;
    if (bar && full_screen_)
        bar->raise();
}

void MainWindow::stackForFullScreen() {
    if (full_screen_) {
        full_screen_ground_->show();
        full_screen_ground_->raise();
        for (QWidget* panel : view_panels_)
            panel->raise();
        ui_->ViewIGuide_Shp->raise();
        if (full_screen_bar_)
            full_screen_bar_->raise();
        return;
    }
    full_screen_ground_->hide();
    // Back under the guide line and the corner shapes, where the window's design has them.
    for (QWidget* panel : view_panels_)
        panel->stackUnder(ui_->ViewIGuide_Shp);
}

void MainWindow::setFullScreenShown(bool full_screen) {
    if (full_screen == full_screen_)
        return;
    const QScreen* screen = this->screen();
    if (full_screen) {
        geometry_before_full_screen_ = geometry();
        full_screen_ = true;
        // Any screen, however small: only the views show.
        setMinimumSize(0, 0);
        stackForFullScreen();
        showFullScreen();
        // Without a window manager nobody else sizes the window.
        if (screen)
            setGeometry(screen->geometry());
    } else {
        full_screen_ = false;
        setMinimumSize(kClientWidth, kMinimumHeight);
        stackForFullScreen();
        if (maximised_)
            showMaximized();
        else
            showNormal();
        setGeometry(geometry_before_full_screen_);
    }
    layoutChrome();
    update();
    emit fullScreenShown(full_screen);
}

void MainWindow::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    // The display updates stopped with the controllers' closing(); now the pictures go.
    skin_->unload();
}

void MainWindow::btnExitClick() {
    close();
}

void MainWindow::btnMinimizeClick() {
    showMinimized();
}

void MainWindow::btnHelpClick() {
    emit aboutRequested();
}

} // namespace trevano
