#pragma once

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>

// Scripts run on a web page a test has loaded (the map page, the road track page). Each
// waits for the page's answer, so a test reads what the page did, not what it was asked.
namespace trevano::test {

// Runs a script on the page and waits for its result; null, with a warning that names the
// script, when the page does not answer in time.
inline QVariant evaluate(QWebEnginePage& page, const QString& script, int timeout_ms = 10000) {
    QVariant result;
    bool done = false;
    page.runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, timeout_ms))
        qWarning("no answer from the page for %s", qPrintable(script));
    return result;
}

// Waits until the page has handled an image that fails to load, as a planted
// "<img src=x onerror=...>" would: the handlers of images that failed before it have
// run by then.
inline bool imageErrorsHandled(QWebEnginePage& page) {
    evaluate(page,
             QStringLiteral("window.__barrier = false; (function () { var probe = new Image();"
                            " probe.addEventListener('error', function () { window.__barrier = true; });"
                            " probe.src = 'x'; })(); true"));
    return QTest::qWaitFor([&page] { return evaluate(page, QStringLiteral("window.__barrier")).toBool(); },
                           10000);
}

} // namespace trevano::test
