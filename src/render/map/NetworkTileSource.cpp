#include "render/map/NetworkTileSource.h"

#include "render/map/OsmAttribution.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#ifndef TREVANO_VERSION
#define TREVANO_VERSION "0"
#endif
#ifndef TREVANO_CONTACT
#define TREVANO_CONTACT ""
#endif

namespace trevano {

namespace {

// Decoded 256 px tiles are 256 kB each: 64 MB keeps a few screens' worth.
constexpr int kMemoryCache_kb = 64 * 1024;

int costKb(const QImage& image) {
    return std::max(1, int(image.sizeInBytes() / 1024));
}

} // namespace

QByteArray NetworkTileSource::userAgent() {
    QByteArray agent = QByteArrayLiteral("Trevano/") + QByteArray(TREVANO_VERSION);
    const QByteArray contact(TREVANO_CONTACT);
    if (!contact.isEmpty())
        agent += " (+" + contact + ')';
    return agent;
}

NetworkTileSource::NetworkTileSource(std::unique_ptr<TileDiskCache> cache, QString url_template,
                                     TileNetworkMode mode, TileFetcher fetcher, QObject* parent)
    : TileSource(parent)
    , cache_(std::move(cache))
    , url_template_(std::move(url_template))
    , mode_(mode)
    , fetcher_(std::move(fetcher))
    , now_utc_([] { return QDateTime::currentDateTimeUtc(); })
    , memory_(kMemoryCache_kb) {}

NetworkTileSource::~NetworkTileSource() = default;

QString NetworkTileSource::attribution() const {
    return url_template_.contains(QLatin1String("openstreetmap.org")) ? OsmAttribution::text() : QString();
}

QUrl NetworkTileSource::tileUrl(const TileKey& key) const {
    QString text = url_template_;
    text.replace(QLatin1String("{z}"), QString::number(key.zoom));
    text.replace(QLatin1String("{x}"), QString::number(key.x));
    text.replace(QLatin1String("{y}"), QString::number(key.y));
    return QUrl(text);
}

void NetworkTileSource::setNetworkMode(TileNetworkMode mode) {
    mode_ = mode;
    if (mode_ == TileNetworkMode::Offline)
        queue_.clear();
}

std::optional<QImage> NetworkTileSource::tile(const TileKey& key) {
    if (const QImage* image = memory_.object(key))
        return *image;
    const std::optional<TileDiskCache::Entry> entry = cache_->find(key, now_utc_());
    if (!entry)
        return std::nullopt;
    // An expired tile is shown while its successor is fetched (asked once, here), and kept
    // showing offline; the fetched one replaces it in memory when it arrives.
    memory_.insert(key, new QImage(entry->image), costKb(entry->image));
    if (entry->freshness == TileFreshness::Expired)
        request(key);
    return entry->image;
}

void NetworkTileSource::request(const TileKey& key) {
    if (mode_ == TileNetworkMode::Offline || in_flight_.contains(key) || queue_.contains(key))
        return;
    const auto failed = failed_until_utc_.constFind(key);
    if (failed != failed_until_utc_.constEnd()) {
        if (*failed > now_utc_())
            return;
        failed_until_utc_.erase(failed);
    }
    if (queue_.size() >= kMaxQueued)
        queue_.removeFirst();
    queue_.append(key);
    pump();
}

void NetworkTileSource::pump() {
    if (pumping_)
        return;
    pumping_ = true;
    while (in_flight_.size() < kMaxInFlight && !queue_.isEmpty() && mode_ == TileNetworkMode::Online) {
        const TileKey key = queue_.takeFirst();
        in_flight_.insert(key);
        QPointer<NetworkTileSource> alive(this);
        TileFetchDone done = [alive, key](const TileFetchReply& reply) {
            if (alive)
                alive->finished(key, reply);
        };
        const TileDiskCache::Validators validators = cache_->validators(key);
        const TileFetchRequest request{tileUrl(key), userAgent(), validators.etag, validators.last_modified};
        if (fetcher_)
            fetcher_(request, std::move(done));
        else
            fetchWithNetwork(request, std::move(done));
    }
    pumping_ = false;
    if (idle())
        emit becameIdle();
}

void NetworkTileSource::finished(const TileKey& key, const TileFetchReply& reply) {
    in_flight_.remove(key);
    const QDateTime now_utc = now_utc_();
    QString error = reply.error;
    const QDateTime expires_utc =
        TileDiskCache::expiryFromHeaders(reply.cache_control, reply.expires, now_utc);
    if (error.isEmpty() && reply.http_status == 304) {
        // Unchanged: the cached tile (shown already) is good for longer.
        if (cache_->renew(key, expires_utc)) {
            if (!pumping_)
                pump();
            return;
        }
        error = QStringLiteral("the server said the tile is unchanged, but it is no longer cached");
    } else if (error.isEmpty()) {
        if (cache_->store(key, reply.bytes, expires_utc, {reply.etag, reply.last_modified})) {
            memory_.remove(key);
        } else if (QImage image = QImage::fromData(reply.bytes); !image.isNull()) {
            // A cache that cannot be written (full disk, read-only folder) still shows the tile.
            memory_.insert(key, new QImage(image), costKb(image));
        } else {
            error = QStringLiteral("the server sent no picture");
        }
    }
    if (error.isEmpty()) {
        emit tileArrived(key);
    } else {
        failed_until_utc_.insert(key, now_utc.addSecs(kRetryAfter_s));
        emit tileFailed(key, error);
    }
    if (!pumping_)
        pump();
}

void NetworkTileSource::fetchWithNetwork(const TileFetchRequest& tile_request, TileFetchDone done) {
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    QNetworkRequest request(tile_request.url);
    request.setHeader(QNetworkRequest::UserAgentHeader, tile_request.user_agent);
    if (!tile_request.if_none_match.isEmpty())
        request.setRawHeader("If-None-Match", tile_request.if_none_match);
    if (!tile_request.if_modified_since.isEmpty())
        request.setRawHeader("If-Modified-Since", tile_request.if_modified_since);
    request.setTransferTimeout(kTransferTimeout_ms);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        TileFetchReply result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        result.http_status = status.isValid() ? status.toInt() : 0;
        if (reply->error() != QNetworkReply::NoError)
            result.error = reply->errorString();
        else if (result.http_status != 0 && result.http_status != 200 && result.http_status != 304)
            result.error = QStringLiteral("the server answered %1").arg(result.http_status);
        else
            result.bytes = reply->read(TileDiskCache::kMaxTile_bytes + 1);
        result.cache_control = reply->rawHeader("Cache-Control");
        result.expires = reply->rawHeader("Expires");
        result.etag = reply->rawHeader("ETag");
        result.last_modified = reply->rawHeader("Last-Modified");
        done(result);
    });
}

} // namespace trevano
