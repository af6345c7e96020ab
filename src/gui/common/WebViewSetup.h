#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringView>

class QWebEnginePage;

namespace trevano {

// What the application must settle before it is created, because it holds web views
// (the map and the Road Track page), and how those views are set up and spoken to.
class WebViewSetup {
public:
    // Programs and tests that show those views call it first.
    static void beforeApplication();

    // Settings for a view that shows one of our own pages (files beside the program,
    // opened as file: URLs). Each page's content security policy does the finer work;
    // this keeps what the page could reach to what it needs:
    // - local files: Chromium loads even the page's own script and style only with
    //   LocalContentCanAccessFileUrls, so it stays on (the policy allows no connection,
    //   so no script can read a file);
    // - remote: only for the map tiles, which the policy restricts to the tile server;
    // - no windows, clipboard, storage, plug-ins or dropped files;
    // - the view goes only where the program sends it: links, scripts and forms of the
    //   page cannot navigate it anywhere.
    static void forOwnPage(QWebEnginePage* page);

    // A call of the page's script function `function` (a name the program chooses,
    // never text from a file) with each argument written as JSON, so any string
    // arrives as exactly that string, whatever quotes, backslashes, markup or line
    // separators it holds. Numbers are written with "." whatever the locale; NaN and
    // infinities become null.
    static QString scriptCall(QStringView function, const QJsonArray& arguments);
};

} // namespace trevano
