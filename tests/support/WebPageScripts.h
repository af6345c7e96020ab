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

// Whether the page declares, in its Content-Security-Policy, that only its own script
// files run: no inline script, no handler written in markup.
inline bool allowsOnlyOwnScripts(QWebEnginePage& page) {
    return evaluate(page,
                    QStringLiteral("document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')"
                                   ".content.includes(\"script-src 'self';\")"))
        .toBool();
}

// Puts markup with a handler and a script element into the page, as a name made into HTML
// would be, and lists in window.__violations what the page's policy refused: two entries
// once both were refused. Either sets window.__pwned if it runs.
inline void plantInlineScripts(QWebEnginePage& page) {
    evaluate(page,
             QStringLiteral(
                 "window.__violations = [];"
                 "document.addEventListener('securitypolicyviolation',"
                 "    function (e) { window.__violations.push(e.violatedDirective); });"
                 "document.body.insertAdjacentHTML('beforeend', '<img src=x onerror=\"window.__pwned=1\">');"
                 "var planted = document.createElement('script');"
                 "planted.textContent = 'window.__pwned = 2';"
                 "document.body.appendChild(planted); true"));
}

// Rows of one column, `column`, of texts that run a script where a page makes them into
// markup or pastes them into a script: markup with handlers, a script element, entities,
// quotes, backslashes and the line separators that end a script string. Each sets
// window.__pwned or the title, or replaces itself, if it ever runs. The texts are
// recording names, so they pass where a name is expected.
inline void addPlantedScripts(const char* column) {
    QTest::addColumn<QString>(column);
    QTest::newRow("img onerror") << QStringLiteral("rec_<img src=x onerror=window.__pwned=1>_1.mp4");
    QTest::newRow("img onerror quoted")
        << QStringLiteral("evt_<img src=\"x\" onerror=\"document.title='PWNED'\">_1.mp4");
    QTest::newRow("img replaces itself")
        << QStringLiteral("emg_<img src=y onerror=this.outerHTML='SCRIPT-RAN'>_1.mp4");
    QTest::newRow("svg onload") << QStringLiteral("rec_<svg onload=window.__pwned=1>_1.mp4");
    QTest::newRow("script element") << QStringLiteral(
        "rec_</script><script>window.__pwned=1</script><b>bold</b>_1.mp4");
    QTest::newRow("entities") << QStringLiteral("rec_&lt;img src=x onerror=window.__pwned=1&gt;&amp;_1.mp4");
    QTest::newRow("single quotes") << QStringLiteral("rec_');window.__pwned=1;('_1.mp4");
    QTest::newRow("double quotes") << QStringLiteral("rec_\");window.__pwned=1;(\"_1.mp4");
    QTest::newRow("backslashes") << QStringLiteral("rec_\\\");window.__pwned=1;//\\_1.mp4");
    QTest::newRow("line separators") << (QStringLiteral("rec_") + QChar(0x2028) +
                                         QStringLiteral("window.__pwned=1") + QChar(0x2029) +
                                         QStringLiteral("\"_1.mp4"));
}

} // namespace trevano::test
