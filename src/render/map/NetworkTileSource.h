#pragma once

#include "render/map/TileDiskCache.h"
#include "render/map/TileSource.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace trevano {

// Whether the map may download tiles; Offline draws from the disk cache only.
enum class TileNetworkMode { Online, Offline };

// One tile download: the URL, the program's name for the server and, for a tile already
// cached, what identifies the cached version (the server answers 304 when it is unchanged).
struct TileFetchRequest {
    QUrl url;
    QByteArray user_agent;
    QByteArray if_none_match;     // the cached tile's ETag
    QByteArray if_modified_since; // the cached tile's Last-Modified
};

// What a tile download gave: the bytes and the caching headers, or why it failed.
struct TileFetchReply {
    QByteArray bytes;
    QByteArray cache_control;
    QByteArray expires;
    QString error;       // empty on success
    int http_status = 0; // 304: the cached tile is unchanged; 0 when not HTTP (file://)
    QByteArray etag;
    QByteArray last_modified;
};

// Downloads one tile and calls done once with what came back (on this thread, later or at
// once). The default downloads through Qt Network; tests pass their own.
using TileFetchDone = std::function<void(const TileFetchReply&)>;
using TileFetcher = std::function<void(const TileFetchRequest& request, TileFetchDone done)>;

// Tiles from a tile server, kept in a disk cache and drawn from it. tile() answers from
// memory or the disk only; request() queues a download. The tile servers' usage rules are
// kept: at most kMaxInFlight downloads at once, a queue of at most kMaxQueued tiles (the
// oldest requests are dropped: the view has moved on), every tile cached for as long as
// the server allows and never fetched again before then (and then asked for with its ETag
// or date, so an unchanged tile is not sent again), a failed tile not asked again for
// kRetryAfter_s, and a User-Agent naming the program.
class NetworkTileSource : public TileSource {
    Q_OBJECT

public:
    static constexpr int kMaxInFlight = 2;
    static constexpr int kMaxQueued = 64;
    static constexpr qint64 kRetryAfter_s = 60;
    static constexpr int kTransferTimeout_ms = 20000;

    static QString defaultUrlTemplate() {
        return QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    }
    // "Trevano/<version> (+<contact>)", the contact given when the program was built.
    static QByteArray userAgent();

    // fetcher empty: downloads through Qt Network.
    NetworkTileSource(std::unique_ptr<TileDiskCache> cache, QString url_template,
                      TileNetworkMode mode = TileNetworkMode::Online, TileFetcher fetcher = {},
                      QObject* parent = nullptr);
    ~NetworkTileSource() override;

    std::optional<QImage> tile(const TileKey& key) override;
    void request(const TileKey& key) override;
    QString attribution() const override;

    void setNetworkMode(TileNetworkMode mode);
    TileNetworkMode networkMode() const { return mode_; }
    QString urlTemplate() const { return url_template_; }
    QUrl tileUrl(const TileKey& key) const;
    TileDiskCache& cache() { return *cache_; }

    int inFlightCount() const { return int(in_flight_.size()); }
    int queuedCount() const { return int(queue_.size()); }
    bool idle() const { return in_flight_.isEmpty() && queue_.isEmpty(); }

    // For tests: the clock deciding expiry and retries.
    void setClockForTesting(std::function<QDateTime()> now_utc) { now_utc_ = std::move(now_utc); }

signals:
    // Every download asked for has ended (the command line waits for this).
    void becameIdle();

private:
    void pump();
    void finished(const TileKey& key, const TileFetchReply& reply);
    void fetchWithNetwork(const TileFetchRequest& request, TileFetchDone done);

    std::unique_ptr<TileDiskCache> cache_;
    QString url_template_;
    TileNetworkMode mode_;
    TileFetcher fetcher_;
    QNetworkAccessManager* network_ = nullptr; // made on the first download
    std::function<QDateTime()> now_utc_;
    // Decoded tiles, so a redraw does not read and decode files; cost in kilobytes.
    QCache<TileKey, QImage> memory_;
    QList<TileKey> queue_;
    QSet<TileKey> in_flight_;
    QHash<TileKey, QDateTime> failed_until_utc_;
    bool pumping_ = false;
};

} // namespace trevano
