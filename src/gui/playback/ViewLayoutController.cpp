#include "gui/playback/ViewLayoutController.h"

#include "core/playback/PlayerVolume.h"
#include "gui/app/AppState.h"
#include "gui/playback/PlaybackController.h"

#include <QMouseEvent>
#include <QSlider>
#include <QWidget>

namespace trevano {

ViewLayoutController::ViewLayoutController(Views views, AppState& state, PlaybackController& playback,
                                           QObject* parent)
    : QObject(parent)
    , views_(views)
    , state_(state)
    , playback_(playback) {
    for (QWidget* panel : {views_.pnlMainView, views_.pnlSubView})
        if (panel)
            panel->installEventFilter(this);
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

QWidget* ViewLayoutController::panelWidget(ViewPanel panel) const {
    return panel == ViewPanel::Main ? views_.pnlMainView : views_.pnlSubView;
}

void ViewLayoutController::resetSteps() {
    main_step_ = ViewLayoutStep::Medium;
    sub_step_ = ViewLayoutStep::Medium;
}

void ViewLayoutController::apply(ViewPanel panel) {
    ViewLayoutStep& step = panel == ViewPanel::Main ? main_step_ : sub_step_;
    // The corner shapes stay hidden whatever the table says: they sit at fixed places
    // that the rear view covers in the two-file layouts, where they painted black boxes
    // over its picture (one on its top edge, one over the recorder's time stamp).
    for (QWidget* shape : {views_.Shape1, views_.Shape3})
        if (shape)
            shape->hide();
    if (panel == ViewPanel::Main && views_.ViewIGuide_Shp)
        views_.ViewIGuide_Shp->hide();
    const int guide_left =
        views_.ViewIGuide_Shp ? views_.ViewIGuide_Shp->x() : ViewLayoutTable::kGuideDefaultLeft;
    const ViewTableKind kind = ViewLayoutTable::kindFor(state_.rear_files, state_.single_file_mode);
    const ViewLayout layout = ViewLayoutTable::layout(kind, panel, step, guide_left);
    if (QWidget* widget = panelWidget(panel))
        widget->setGeometry(layout.geometry);
    if (layout.show_guide && views_.ViewIGuide_Shp) {
        views_.ViewIGuide_Shp->move(layout.guide_left, views_.ViewIGuide_Shp->y());
        views_.ViewIGuide_Shp->show();
    }
    step = ViewLayoutTable::next(step);
}

void ViewLayoutController::pnlMainViewDblClick() {
    apply(ViewPanel::Main);
}

void ViewLayoutController::pnlSubViewDblClick() {
    apply(ViewPanel::Sub);
}

void ViewLayoutController::applyLayoutMessage() {
    main_step_ = ViewLayoutTable::previous(main_step_);
    apply(ViewPanel::Main);
    sub_step_ = ViewLayoutTable::previous(sub_step_);
    apply(ViewPanel::Sub);
}

void ViewLayoutController::AdvTrackBar_brightMouseUp() {
    if (views_.AdvTrackBar_bright)
        playback_.setBrightness(PlaybackController::kFrontView, views_.AdvTrackBar_bright->value());
}

void ViewLayoutController::AdvTrackBar_bright2MouseUp() {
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

bool ViewLayoutController::eventFilter(QObject* watched, QEvent* event) {
    auto* panel = qobject_cast<QWidget*>(watched);
    if (!panel || (panel != views_.pnlMainView && panel != views_.pnlSubView))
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
