#pragma once

#include "core/sensor/GpsInfo.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWebEnginePage;

namespace trevano {

// The one way between the program and the map page (googleMap-en.html, shipped beside
// the program with the Leaflet files it loads). Every call becomes a call of one of the
// page's script functions with its arguments written as JSON (callScript), so numbers
// are always written with "." whatever the user's locale, and no value is ever read as
// script:
//   marker_move(latitude, longitude)  centre the map on the point and move the marker
//   marker_init(latitude, longitude)  centre the map on the point only
//   track_show([[latitude, longitude], ...])  draw the recording's track under the marker
//   track_clear()
// Calls made before the page has loaded are kept (the latest marker call and the
// latest track) and run once it has.
class MapPageBridge : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPageFileName = "googleMap-en.html";

    explicit MapPageBridge(QWebEnginePage* page, QObject* parent = nullptr);

    // The page beside the program, as a local file URL.
    static QUrl pageUrl(const QString& program_dir);
    // Navigates the page there; isReady() once it has loaded.
    void load(const QUrl& url);
    bool isReady() const { return ready_; }

    void markerMove(double latitude, double longitude);
    void markerInit(double latitude, double longitude);
    // The valid fixes of the list (status 'A', latitude not 0), in list order.
    void showTrack(const GpsList& gps);
    void clearTrack();

    // Calls the page's function `function` with the arguments as JSON values, queued
    // like runScript; the way for any value that is not the program's own text.
    void call(QStringView function, const QJsonArray& arguments,
              const std::function<void(const QVariant&)>& on_result = {});
    // Runs the program's own script on the page, queued like the calls above when the
    // page is not ready yet; the result (if any) is handed to on_result. Never splice
    // a value into the script: hand values over with call().
    void runScript(const QString& script, const std::function<void(const QVariant&)>& on_result = {});

    static QString number(double value);
    // "function(argument, ...);" with each argument written as JSON.
    static QString callScript(QStringView function, const QJsonArray& arguments);
    static QString markerMoveScript(double latitude, double longitude);
    static QString markerInitScript(double latitude, double longitude);
    static QString trackShowScript(const GpsList& gps);

signals:
    void pageReady();
    void pageFailed();

private:
    void onLoadFinished(bool ok);
    void run(const QString& script);

    QWebEnginePage* page_;
    bool ready_ = false;
    std::optional<QString> pending_track_;
    std::optional<QString> pending_marker_;
};

} // namespace trevano
