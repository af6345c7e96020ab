#include "gui/common/WebViewSetup.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QtGlobal>

namespace trevano {

void WebViewSetup::beforeApplication() {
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

void WebViewSetup::forOwnPage(QWebEnginePage* page) {
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    // A file dropped on the view would otherwise replace the page with that file.
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    QObject::connect(page, &QWebEnginePage::navigationRequested, page,
                     [](QWebEngineNavigationRequest& request) {
                         // Loads the program starts (QWebEnginePage::load, setUrl) arrive as typed
                         // navigations; anything the page itself starts (a link, a script changing
                         // location, a form, a frame) is refused.
                         const bool from_program =
                             request.isMainFrame() &&
                             (request.navigationType() == QWebEngineNavigationRequest::TypedNavigation ||
                              request.navigationType() == QWebEngineNavigationRequest::ReloadNavigation);
                         if (from_program)
                             request.accept();
                         else
                             request.reject();
                     });
}

QString WebViewSetup::scriptCall(QStringView function, const QJsonArray& arguments) {
    // A function name, possibly dotted: the one part of the call that is not JSON.
    static const QRegularExpression script_name(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    if (!script_name.match(function.toString()).hasMatch()) {
        qWarning("not a script function name: %s", qPrintable(function.toString()));
        return {};
    }
    QString script = function.toString() + QLatin1Char('(');
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            script += QStringLiteral(", ");
        // One value at a time, written as the only element of an array: JSON is also
        // script, and QJsonDocument writes no bare values.
        const QByteArray json = QJsonDocument(QJsonArray{arguments.at(i)}).toJson(QJsonDocument::Compact);
        script += QString::fromUtf8(json.mid(1, json.size() - 2));
    }
    script += QStringLiteral(");");
    // JSON lets U+2028 and U+2029 stand raw in a string; older script engines end the
    // line there. Outside strings JSON has neither, so the escape is always right.
    script.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    script.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return script;
}

} // namespace trevano
