#include "gui/app/WindowDragger.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace trevano {

WindowDragger::WindowDragger(QWidget& window, QObject* parent)
    : QObject(parent)
    , window_(window) {}

void WindowDragger::addHandle(QWidget& handle) {
    handle.installEventFilter(this);
}

bool WindowDragger::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        QWindow* handle = window_.windowHandle();
        if (handle && handle->startSystemMove())
            return true;
        following_mouse_ = true;
        press_offset_ = mouse->globalPosition().toPoint() - window_.frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove:
        if (following_mouse_) {
            window_.move(static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - press_offset_);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (following_mouse_) {
            following_mouse_ = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trevano
