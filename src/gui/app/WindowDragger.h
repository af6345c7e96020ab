#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

namespace trevano {

// Moves a frameless window while the mouse button is held on one of its handles.
// Uses the window system's own move where it offers one, and follows the mouse
// otherwise (window systems without an interactive move).
class WindowDragger : public QObject {
    Q_OBJECT
public:
    explicit WindowDragger(QWidget& window, QObject* parent = nullptr);
    void addHandle(QWidget& handle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    bool following_mouse_ = false;
    QPoint press_offset_;
};

} // namespace trevano
