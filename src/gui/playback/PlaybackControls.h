/*
 * Gathers pointers to the widgets that playback drives into one struct, each null by default, so
 * any field not set stays null.
 */
#pragma once

// Declared only: the struct holds nothing but pointers, so these Qt classes need no full headers
// here.
class QLabel;
class QLCDNumber;
class QSlider;
class QToolButton;
class QWidget;

namespace trevano {

// The window controls playback drives, wherever they sit (dashboard, information page).
struct PlaybackControls {
    QToolButton* btnCtrlPlay = nullptr;
    QToolButton* btnCtrlPause = nullptr;
    QToolButton* btnCtrlStop = nullptr;
    QToolButton* btnCtrlFastForward = nullptr;
    QToolButton* btnCtrlFastRewind = nullptr;
    QLabel* imgSpeedLeft = nullptr;
    QLabel* imgSpeedRight = nullptr;
    QLabel* imgSpeedMinusPlus = nullptr;
    QLabel* imgSpeed1MinusPlus = nullptr;
    QSlider* trbarProgress = nullptr;
    QLabel* lblMovieCurrentTime = nullptr;
    QLabel* lblMoviePlayEndTime = nullptr;
    QLCDNumber* AdvSmoothLedLabel1 = nullptr;
    QSlider* AdvTrackBar_bright = nullptr;
    QSlider* AdvTrackBar_bright2 = nullptr;
    QWidget* pnlMainView = nullptr;
};

} // namespace trevano
