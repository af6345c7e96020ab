#pragma once

#include "core/playback/MultiViewArrangement.h"
#include "core/playback/PairViewGeometry.h"

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

class QSlider;
class QWidget;

namespace trevano {

class PlaybackController;
struct AppState;

// Where the view panels go in the window's video area, whatever the window's size, and
// the brightness and volume bars.
//
// The two views of a recording share the area side by side; double-clicks on a view step
// through that view emphasised, that view alone, and that view on the whole screen, then
// back to side by side (PairViewGeometry); a recording of one view fills the area, and
// its double-click goes to the whole screen and back. No step puts one view over the
// other, and every step but the last leaves the window's controls where they are; on the
// whole screen a bar over the picture holds them, and Esc or a double-click comes back.
// F11 shows the views as they are on the whole screen and back. A panel may be dragged
// sideways by mouse, its top kept, until the next layout.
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

    // The step of the two views' cycle and the view it is about.
    PairLayoutStep step() const { return step_; }
    ViewPanel focus() const { return focus_; }
    // Back to side by side (first showing).
    void resetSteps();
    // Whether the window shows the views on the whole screen.
    bool fullScreen() const { return full_screen_; }
    // The area the views share, margins taken off.
    QRect videoArea() const { return area_.marginsRemoved(margins_); }
    int volumePercent() const { return volume_percent_; }
    // Sets the volume bar to its full position and applies 100 % (first showing).
    void resetVolume();

    // How many views share the area (3 or more), or 0 while the two panels are in use.
    int sharedViewCount() const { return shared_view_count_; }
    int mainView() const { return main_view_; }
    MultiViewArrangement arrangement() const { return arrangement_; }
    // The panel of a view: the main panel, the rear panel, then the further ones.
    QWidget* viewPanel(int view) const;

signals:
    // The views should fill the whole screen, or come back into the window; the window
    // answers with setFullScreenShown() and setViewArea().
    void fullScreenRequested(bool full_screen);

public slots:
    void pnlMainViewDblClick();
    void pnlSubViewDblClick();
    // Every panel gets again the layout of the current step (a recording was opened).
    void applyLayoutMessage();
    // The window's video area and the room the views keep free inside it (at each resize
    // and at each change to or from the whole screen).
    void setViewArea(QRect area, QMargins margins);
    // The window now shows the views on the whole screen, or no longer does.
    void setFullScreenShown(bool full_screen);
    // F11: the views on the whole screen, or back into the window.
    void toggleFullScreen();
    // Esc: back into the window.
    void leaveFullScreen();
    void AdvTrackBar_brightMouseUp();
    void AdvTrackBar_bright2MouseUp();
    void AdvTrackBar_VolumeClick();
    // With three or more views: makes a view the main one, and switches the arrangement.
    void selectMainView(int view);
    void toggleArrangement();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void doubleClick(ViewPanel panel);
    // The recording laid out has a single view (one file without its partner, another
    // camera's single picture).
    bool oneView() const;
    void applyPairLayout();
    void relayout();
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
    PairLayoutStep step_ = PairLayoutStep::SideBySide;
    ViewPanel focus_ = ViewPanel::Main;
    // The window's video area at its first size, until the window says otherwise.
    QRect area_{0, 23, 1018, 382};
    QMargins margins_ = PairViewGeometry::kWindowMargins;
    bool full_screen_ = false;
    // A recording has been laid out: the panels are shown from then on.
    bool laid_out_ = false;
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
