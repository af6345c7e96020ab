#pragma once

#include "core/playback/MultiViewArrangement.h"
#include "core/playback/ViewLayoutTable.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QString>

#include <vector>

class QSlider;
class QWidget;

namespace trevano {

class PlaybackController;
struct AppState;

// The two view panels' sizes (three per panel, cycled by double-click), dragging a
// panel by mouse with its top kept, and the brightness and volume bars.
//
// A recording of three or more views shares the area the two panels cover between all
// its views instead: the main view large with the others in a column beside it, or all
// in a grid. A click makes a view the main one, a double-click switches between the two
// arrangements; the first brightness bar sets the main view, the second every other one.
// The main view plays the sound.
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
        // The panels of views 3 and on, in view order (hidden until a recording has them).
        std::vector<QWidget*> further_panels;
        // The names painted on the background where the two panels go; the views sharing
        // the area would show them through the gaps between them.
        QWidget* Label32 = nullptr;
        QWidget* Label33 = nullptr;
    };

    ViewLayoutController(Views views, AppState& state, PlaybackController& playback,
                         QObject* parent = nullptr);

    ViewLayoutStep step(ViewPanel panel) const { return panel == ViewPanel::Main ? main_step_ : sub_step_; }
    void resetSteps();
    int volumePercent() const { return volume_percent_; }
    // Sets the volume bar to its full position and applies 100 % (first showing).
    void resetVolume();

    // How many views share the area (3 or more), or 0 while the two panels are in use.
    int sharedViewCount() const { return shared_view_count_; }
    int mainView() const { return main_view_; }
    MultiViewArrangement arrangement() const { return arrangement_; }
    // The panel of a view: the main panel, the rear panel, then the further ones.
    QWidget* viewPanel(int view) const;

public slots:
    void pnlMainViewDblClick();
    void pnlSubViewDblClick();
    // Each panel gets again the layout it last received, recomputed for the current mode.
    void applyLayoutMessage();
    void AdvTrackBar_brightMouseUp();
    void AdvTrackBar_bright2MouseUp();
    void AdvTrackBar_VolumeClick();
    // With three or more views: makes a view the main one, and switches the arrangement.
    void selectMainView(int view);
    void toggleArrangement();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(ViewPanel panel);
    QWidget* panelWidget(ViewPanel panel) const;
    int panelCount() const;
    int viewOfPanel(const QWidget* panel) const;
    void applySharedLayout();
    void applySharedBrightness();
    bool sharedEvent(int view, QEvent* event);
    // In the grid the main view is framed, so the user sees which view the first bar sets;
    // every other panel looks as the window made it.
    void markMainView();

    Views views_;
    AppState& state_;
    PlaybackController& playback_;
    ViewLayoutStep main_step_ = ViewLayoutStep::Medium;
    ViewLayoutStep sub_step_ = ViewLayoutStep::Medium;
    int volume_percent_ = 100;
    QWidget* dragged_panel_ = nullptr;
    QPoint drag_offset_;
    // Each panel's own look, as the window made it: what the mark is taken off back to.
    struct PanelLook {
        QString style_sheet;
        QMargins margins;
    };
    std::vector<PanelLook> panel_looks_;
    int shared_view_count_ = 0;
    int main_view_ = 0;
    MultiViewArrangement arrangement_ = MultiViewArrangement::MainWithStrip;
};

} // namespace trevano
