#include "gui/sensor/MapPageBridge.h"

#include "gui/common/WebViewSetup.h"

#include <QDir>
#include <QJsonArray>
#include <QLocale>
#include <QVariant>
#include <QWebEnginePage>

#include <cmath>

namespace trevano {

MapPageBridge::MapPageBridge(QWebEnginePage* page, QObject* parent)
    : QObject(parent)
    , page_(page) {
    WebViewSetup::forOwnPage(page_);
    connect(page_, &QWebEnginePage::loadFinished, this, &MapPageBridge::onLoadFinished);
}

QUrl MapPageBridge::pageUrl(const QString& program_dir) {
    return QUrl::fromLocalFile(QDir(program_dir).absoluteFilePath(QLatin1String(kPageFileName)));
}

void MapPageBridge::load(const QUrl& url) {
    ready_ = false;
    page_->load(url);
}

void MapPageBridge::onLoadFinished(bool ok) {
    // Once the page is shown, the only loads are navigations the page itself starts,
    // which the view refuses (WebViewSetup::forOwnPage) and reports as failed loads:
    // the page is still there. load() starts over with ready_ false.
    if (!ok && ready_)
        return;
    ready_ = ok;
    if (!ok) {
        emit pageFailed();
        return;
    }
    // The track first, so the marker is drawn over it.
    if (pending_track_)
        run(*std::exchange(pending_track_, std::nullopt));
    if (pending_marker_)
        run(*std::exchange(pending_marker_, std::nullopt));
    emit pageReady();
}

QString MapPageBridge::number(double value) {
    // QString::number always writes "." and never groups digits; the shortest form
    // that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString MapPageBridge::callScript(QStringView function, const QJsonArray& arguments) {
    return WebViewSetup::scriptCall(function, arguments);
}

QString MapPageBridge::markerMoveScript(double latitude, double longitude) {
    return callScript(u"marker_move", {latitude, longitude});
}

QString MapPageBridge::markerInitScript(double latitude, double longitude) {
    return callScript(u"marker_init", {latitude, longitude});
}

QString MapPageBridge::trackShowScript(const GpsList& gps) {
    QJsonArray points;
    for (const GpsInfo& info : gps) {
        if (!info.isValid() || info.latitude == 0 || !std::isfinite(info.latitude) ||
            !std::isfinite(info.longitude))
            continue;
        points.append(QJsonArray{info.latitude, info.longitude});
    }
    QJsonArray arguments;
    arguments.append(points);
    return callScript(u"track_show", arguments);
}

void MapPageBridge::markerMove(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    const QString script = markerMoveScript(latitude, longitude);
    if (ready_)
        run(script);
    else
        pending_marker_ = script;
}

void MapPageBridge::markerInit(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return;
    const QString script = markerInitScript(latitude, longitude);
    if (ready_)
        run(script);
    else
        pending_marker_ = script;
}

void MapPageBridge::showTrack(const GpsList& gps) {
    const QString script = trackShowScript(gps);
    if (ready_)
        run(script);
    else
        pending_track_ = script;
}

void MapPageBridge::clearTrack() {
    const QString script = QStringLiteral("track_clear();");
    if (ready_)
        run(script);
    else
        pending_track_ = script;
}

void MapPageBridge::call(QStringView function, const QJsonArray& arguments,
                         const std::function<void(const QVariant&)>& on_result) {
    runScript(callScript(function, arguments), on_result);
}

void MapPageBridge::runScript(const QString& script, const std::function<void(const QVariant&)>& on_result) {
    if (!ready_) {
        // Scripts with a result wait for the page; a one-off call is simply sent after
        // the page is ready.
        connect(
            this, &MapPageBridge::pageReady, this,
            [this, script, on_result] { runScript(script, on_result); }, Qt::SingleShotConnection);
        return;
    }
    if (on_result)
        page_->runJavaScript(script, on_result);
    else
        page_->runJavaScript(script);
}

void MapPageBridge::run(const QString& script) {
    page_->runJavaScript(script);
}

} // namespace trevano
