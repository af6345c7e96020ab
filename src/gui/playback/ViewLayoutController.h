#pragma once

#include "core/playback/ViewLayoutTable.h"

#include <QObject>
#include <QPoint>

class QSlider;
class QWidget;

namespace trevano {

class PlaybackController;
struct AppState;

// The two view panels' sizes (three per panel, cycled by double-click), dragging a
// panel by mouse with its top kept, and the brightness and volume bars.
class ViewLayoutController : public QObject {
    Q_OBJECT
public:
    struct Views {
        QWidget* pnlMainView = nullptr;
        QWidget* pnlSubView = nullptr;
        QWidget* ViewIGuide_Shp = nullptr;
        QWidget* Shape1 = nullptr;
        QWidget* Shape3 = nullptr;
        QSlider* AdvTrackBar_bright = nullptr;
        QSlider* AdvTrackBar_bright2 = nullptr;
        QSlider* AdvTrackBar_Volume = nullptr;
    };

    ViewLayoutController(Views views, AppState& state, PlaybackController& playback, QObject* parent = nullptr);

    ViewLayoutStep step(ViewPanel panel) const { return panel == ViewPanel::Main ? main_step_ : sub_step_; }
    void resetSteps();
    int volumePercent() const { return volume_percent_; }
    // Sets the volume bar to its full position and applies 100 % (first showing).
    void resetVolume();

public slots:
    void pnlMainViewDblClick();
    void pnlSubViewDblClick();
    // Each panel gets again the layout it last received, recomputed for the current mode.
    void applyLayoutMessage();
    void AdvTrackBar_brightMouseUp();
    void AdvTrackBar_bright2MouseUp();
    void AdvTrackBar_VolumeClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(ViewPanel panel);
    QWidget* panelWidget(ViewPanel panel) const;

    Views views_;
    AppState& state_;
    PlaybackController& playback_;
    ViewLayoutStep main_step_ = ViewLayoutStep::Medium;
    ViewLayoutStep sub_step_ = ViewLayoutStep::Medium;
    int volume_percent_ = 100;
    QWidget* dragged_panel_ = nullptr;
    QPoint drag_offset_;
};

} // namespace trevano
