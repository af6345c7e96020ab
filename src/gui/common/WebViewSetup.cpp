#include "gui/common/WebViewSetup.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace trevano {

void WebViewSetup::beforeApplication()
{
    // Web views share OpenGL contexts with the rest of the window.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web views draw through Qt Quick's software renderer. With its default
    // OpenGL renderer, one visible web view makes the whole window composite through
    // OpenGL, and the video views repaint that window 60 times a second: on a machine
    // without a graphics driver (a virtual machine, a remote desktop) the software
    // OpenGL took three times the CPU of all the decoding. The map and track pages are
    // light enough for software drawing. QT_QUICK_BACKEND still chooses, when it is set.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

} // namespace trevano
