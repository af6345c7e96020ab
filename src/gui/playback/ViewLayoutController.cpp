#include "gui/playback/ViewLayoutController.h"

#include "core/playback/MultiViewGeometry.h"
#include "core/playback/PlayerVolume.h"
#include "gui/app/AppState.h"
#include "gui/playback/PlaybackController.h"

#include <QLayout>
#include <QMouseEvent>
#include <QSlider>
#include <QWidget>

#include <algorithm>

namespace trevano {

namespace {
// The frame around the main view in the grid, in the blue of the window's bars.
const QString kMainViewMarkStyle = QStringLiteral("background: #2fa8ff;");
constexpr int kMainViewMark_px = 2;
} // namespace

ViewLayoutController::ViewLayoutController(Views views, AppState& state, PlaybackController& playback,
                                           QObject* parent)
    : QObject(parent)
    , views_(views)
    , state_(state)
    , playback_(playback) {
    for (int view = 0; view < panelCount(); ++view) {
        PanelLook look;
        if (QWidget* panel = viewPanel(view)) {
            panel->installEventFilter(this);
            look.style_sheet = panel->styleSheet();
            if (panel->layout())
                look.margins = panel->layout()->contentsMargins();
        }
        panel_looks_.push_back(look);
    }
    if (views_.AdvTrackBar_bright)
        connect(views_.AdvTrackBar_bright, &QSlider::sliderReleased, this,
                &ViewLayoutController::AdvTrackBar_brightMouseUp);
    if (views_.AdvTrackBar_bright2)
        connect(views_.AdvTrackBar_bright2, &QSlider::sliderReleased, this,
                &ViewLayoutController::AdvTrackBar_bright2MouseUp);
    // Clicks on the bars' grooves move them without a handle drag; apply those too.
    for (QSlider* bar : {views_.AdvTrackBar_bright, views_.AdvTrackBar_bright2})
        if (bar)
            connect(bar, &QSlider::actionTriggered, this, [this, bar](int action) {
                if (action != QAbstractSlider::SliderMove && !bar->isSliderDown())
                    QMetaObject::invokeMethod(this,
                                              bar == views_.AdvTrackBar_bright
                                                  ? &ViewLayoutController::AdvTrackBar_brightMouseUp
                                                  : &ViewLayoutController::AdvTrackBar_bright2MouseUp,
                                              Qt::QueuedConnection);
            });
    if (views_.AdvTrackBar_Volume)
        connect(views_.AdvTrackBar_Volume, &QSlider::valueChanged, this,
                &ViewLayoutController::AdvTrackBar_VolumeClick);
}

QWidget* ViewLayoutController::viewPanel(int view) const {
    if (view == 0)
        return views_.pnlMainView;
    if (view == 1)
        return views_.pnlSubView;
    if (view < 0 || view >= panelCount())
        return nullptr;
    return views_.further_panels[static_cast<std::size_t>(view - 2)];
}

int ViewLayoutController::panelCount() const {
    return 2 + static_cast<int>(views_.further_panels.size());
}

int ViewLayoutController::viewOfPanel(const QWidget* panel) const {
    if (!panel)
        return -1;
    for (int view = 0; view < panelCount(); ++view)
        if (viewPanel(view) == panel)
            return view;
    return -1;
}

void ViewLayoutController::resetSteps() {
    step_ = PairLayoutStep::SideBySide;
    focus_ = ViewPanel::Main;
}

void ViewLayoutController::applyPairLayout() {
    // The corner shapes stay hidden: they sat at fixed places that the rear view covers,
    // where they painted black boxes over its picture.
    for (QWidget* shape : {views_.Shape1, views_.Shape3})
        if (shape)
            shape->hide();
    const ViewGuide guide = state_.rear_files ? ViewGuide::Shown : ViewGuide::Hidden;
    // A recording of one view has no second picture to share the area with: it takes the
    // area alone rather than leaving an empty black half beside it.
    PairLayoutStep step = step_;
    ViewPanel focus = focus_;
    if (oneView() && step != PairLayoutStep::FullScreen) {
        step = PairLayoutStep::Alone;
        focus = ViewPanel::Main;
    }
    const PairLayout layout = PairViewGeometry::layout(area_, margins_, step, focus, guide);
    const struct {
        QWidget* panel;
        QRect rect;
    } places[] = {{views_.pnlMainView, layout.main}, {views_.pnlSubView, layout.sub}};
    for (const auto& place : places) {
        if (!place.panel)
            continue;
        if (!place.rect.isEmpty())
            place.panel->setGeometry(place.rect);
        // The panels show from the first opening on; until then only their places change.
        if (laid_out_)
            place.panel->setVisible(!place.rect.isEmpty());
    }
    if (QWidget* line = views_.ViewIGuide_Shp) {
        if (!layout.guide.isEmpty())
            line->setGeometry(layout.guide);
        line->setVisible(laid_out_ && !layout.guide.isEmpty());
    }
    // The names painted where the two views go sit in their middles, seen only where no
    // view covers them.
    const QRect name_rects[] = {layout.main, layout.sub};
    QWidget* names[] = {views_.Label32, views_.Label33};
    for (int i = 0; i < 2; ++i)
        if (names[i] && !name_rects[i].isEmpty())
            names[i]->move(name_rects[i].center() - names[i]->rect().center());
}

void ViewLayoutController::relayout() {
    if (shared_view_count_ > 0)
        applySharedLayout();
    else
        applyPairLayout();
}

bool ViewLayoutController::oneView() const {
    return laid_out_ && playback_.player().viewCount() == 1;
}

void ViewLayoutController::doubleClick(ViewPanel panel) {
    laid_out_ = true;
    if (oneView()) {
        // One view fills the window's area already: a double-click takes it to the whole
        // screen and back.
        step_ = step_ == PairLayoutStep::FullScreen ? PairLayoutStep::SideBySide : PairLayoutStep::FullScreen;
        focus_ = ViewPanel::Main;
    } else if (step_ == PairLayoutStep::Emphasised && focus_ != panel) {
        // The smaller view double-clicked takes the larger side; the step stays.
        focus_ = panel;
        applyPairLayout();
        return;
    } else {
        step_ = PairViewGeometry::next(step_);
        focus_ = panel;
    }
    applyPairLayout();
    if (step_ == PairLayoutStep::FullScreen && !full_screen_)
        emit fullScreenRequested(true);
    else if (step_ == PairLayoutStep::SideBySide && full_screen_)
        emit fullScreenRequested(false);
}

void ViewLayoutController::pnlMainViewDblClick() {
    doubleClick(ViewPanel::Main);
}

void ViewLayoutController::pnlSubViewDblClick() {
    doubleClick(ViewPanel::Sub);
}

void ViewLayoutController::setViewArea(QRect area, QMargins margins) {
    if (area == area_ && margins == margins_)
        return;
    area_ = area;
    margins_ = margins;
    dragged_panel_ = nullptr;
    relayout();
}

void ViewLayoutController::setFullScreenShown(bool full_screen) {
    if (full_screen == full_screen_)
        return;
    full_screen_ = full_screen;
    // Back in the window by Esc or F11: the view stays alone there, a step before the end.
    if (!full_screen && step_ == PairLayoutStep::FullScreen)
        step_ = PairLayoutStep::Alone;
    relayout();
}

void ViewLayoutController::toggleFullScreen() {
    emit fullScreenRequested(!full_screen_);
}

void ViewLayoutController::leaveFullScreen() {
    if (full_screen_)
        emit fullScreenRequested(false);
}

void ViewLayoutController::applyLayoutMessage() {
    laid_out_ = true;
    // Views beyond the window's panels have nowhere to draw and are left out.
    const int shared = std::min(playback_.player().viewCount(), panelCount());
    if (shared >= MultiViewGeometry::kFewestViews && shared <= MultiViewGeometry::kMostViews) {
        // Each recording starts with its first view main: the bars' levels at opening
        // already say so, and the first view plays the sound. The arrangement chosen stays,
        // so playing a list of such recordings one after the other keeps the grid.
        shared_view_count_ = shared;
        main_view_ = 0;
        dragged_panel_ = nullptr;
        applySharedLayout();
        applySharedBrightness();
        return;
    }
    // One or two views: the two panels in the step they were left in.
    shared_view_count_ = 0;
    for (QWidget* panel : views_.further_panels)
        if (panel)
            panel->hide();
    for (QWidget* label : {views_.Label32, views_.Label33})
        if (label)
            label->show();
    markMainView();
    dragged_panel_ = nullptr;
    applyPairLayout();
}

void ViewLayoutController::applySharedLayout() {
    for (QWidget* decoration :
         {views_.ViewIGuide_Shp, views_.Shape1, views_.Shape3, views_.Label32, views_.Label33})
        if (decoration)
            decoration->hide();
    const QRect area = videoArea();
    const QList<QRect> rects = MultiViewGeometry::layout(area, shared_view_count_, main_view_, arrangement_);
    for (int view = 0; view < panelCount(); ++view) {
        QWidget* panel = viewPanel(view);
        if (!panel)
            continue;
        if (view < rects.size()) {
            panel->setGeometry(rects[view]);
            panel->show();
        } else {
            panel->hide();
        }
    }
    markMainView();
}

void ViewLayoutController::markMainView() {
    for (int view = 0; view < panelCount(); ++view) {
        QWidget* panel = viewPanel(view);
        if (!panel)
            continue;
        const bool marked =
            shared_view_count_ > 0 && arrangement_ == MultiViewArrangement::Grid && view == main_view_;
        const PanelLook& own = panel_looks_[static_cast<std::size_t>(view)];
        const QString style_sheet = marked ? kMainViewMarkStyle : own.style_sheet;
        if (panel->styleSheet() != style_sheet)
            panel->setStyleSheet(style_sheet);
        // The picture inside leaves the frame's width free on every side, from now on:
        // the next picture is converted to the view's new size.
        if (QLayout* layout = panel->layout()) {
            const QMargins margins =
                marked ? QMargins(kMainViewMark_px, kMainViewMark_px, kMainViewMark_px, kMainViewMark_px)
                       : own.margins;
            if (layout->contentsMargins() != margins) {
                layout->setContentsMargins(margins);
                layout->activate();
            }
        }
    }
}

void ViewLayoutController::applySharedBrightness() {
    const int main_level = views_.AdvTrackBar_bright ? views_.AdvTrackBar_bright->value() : -1;
    const int others_level = views_.AdvTrackBar_bright2 ? views_.AdvTrackBar_bright2->value() : -1;
    for (int view = 0; view < shared_view_count_; ++view) {
        const int level = view == main_view_ ? main_level : others_level;
        if (level >= 0)
            playback_.setBrightness(view, level);
    }
}

void ViewLayoutController::selectMainView(int view) {
    if (shared_view_count_ == 0 || view < 0 || view >= shared_view_count_ || view == main_view_)
        return;
    main_view_ = view;
    // In the grid every view keeps its cell; only the mark and the bars' meaning move.
    if (arrangement_ == MultiViewArrangement::MainWithStrip)
        applySharedLayout();
    else
        markMainView();
    applySharedBrightness();
    // The user hears the view they look at.
    playback_.setSoundView(view);
}

void ViewLayoutController::toggleArrangement() {
    if (shared_view_count_ == 0)
        return;
    arrangement_ = MultiViewGeometry::toggled(arrangement_);
    applySharedLayout();
}

void ViewLayoutController::AdvTrackBar_brightMouseUp() {
    if (shared_view_count_ > 0) {
        applySharedBrightness();
        return;
    }
    if (views_.AdvTrackBar_bright)
        playback_.setBrightness(PlaybackController::kFrontView, views_.AdvTrackBar_bright->value());
}

void ViewLayoutController::AdvTrackBar_bright2MouseUp() {
    if (shared_view_count_ > 0) {
        applySharedBrightness();
        return;
    }
    if (views_.AdvTrackBar_bright2)
        playback_.setBrightness(PlaybackController::kRearView, views_.AdvTrackBar_bright2->value());
}

void ViewLayoutController::AdvTrackBar_VolumeClick() {
    if (!views_.AdvTrackBar_Volume)
        return;
    volume_percent_ = PlayerVolume::percentFromBarPosition(views_.AdvTrackBar_Volume->value());
    playback_.setVolume(volume_percent_);
}

void ViewLayoutController::resetVolume() {
    volume_percent_ = 100;
    playback_.setVolume(volume_percent_);
    if (views_.AdvTrackBar_Volume) {
        const QSignalBlocker blocker(views_.AdvTrackBar_Volume);
        views_.AdvTrackBar_Volume->setRange(0, 10);
        views_.AdvTrackBar_Volume->setValue(10);
    }
}

bool ViewLayoutController::sharedEvent(int view, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            selectMainView(view);
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            toggleArrangement();
        return true;
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        // The views stay where the arrangement puts them: no dragging.
        return true;
    default:
        return false;
    }
}

bool ViewLayoutController::eventFilter(QObject* watched, QEvent* event) {
    auto* panel = qobject_cast<QWidget*>(watched);
    const int view = viewOfPanel(panel);
    if (view < 0)
        return QObject::eventFilter(watched, event);
    if (shared_view_count_ > 0) {
        if (sharedEvent(view, event))
            return true;
        return QObject::eventFilter(watched, event);
    }
    if (panel != views_.pnlMainView && panel != views_.pnlSubView)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        dragged_panel_ = nullptr;
        if (panel == views_.pnlMainView)
            pnlMainViewDblClick();
        else
            pnlSubViewDblClick();
        return true;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The panel follows the mouse sideways and down, its top edge kept.
            dragged_panel_ = panel;
            drag_offset_ = mouse->position().toPoint();
        }
        return true;
    }
    case QEvent::MouseMove:
        if (dragged_panel_ == panel) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint in_parent = panel->mapToParent(mouse->position().toPoint());
            panel->move(in_parent.x() - drag_offset_.x(), panel->y());
        }
        return true;
    case QEvent::MouseButtonRelease:
        dragged_panel_ = nullptr;
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace trevano
