#pragma once

#include "render/map/TileKey.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace trevano {

// Whether a cached tile is still within the time its server allowed; an expired tile is
// still shown while a fresh one is fetched (or for good, offline).
enum class TileFreshness { Fresh, Expired };

// Tiles fetched from a tile server, kept on the disk as folder/z/x/y.png with the time
// they expire in folder/z/x/y.png.meta (milliseconds since 1970, UTC, on the first line; the
// server's ETag and Last-Modified on the next two, to ask whether an expired tile changed). The folder holds
// at most size_limit_bytes: storing beyond it removes the oldest stored tiles first. A file that does not
// decode as a picture is a miss and is removed.
class TileDiskCache {
public:
    // What the server said identifies a tile's version, sent back when it is fetched again
    // so an unchanged tile costs the server no picture.
    struct Validators {
        QByteArray etag;
        QByteArray last_modified;
    };
    struct Entry {
        QImage image;
        TileFreshness freshness = TileFreshness::Fresh;
        QDateTime expires_utc;
        Validators validators;
    };

    static constexpr qint64 kDefaultSizeLimit_bytes = 256LL * 1024 * 1024;
    // Kept when the server says nothing about caching.
    static constexpr qint64 kDefaultLifetime_s = 7LL * 24 * 3600;
    // A cached file larger than this is not a tile; it is not read.
    static constexpr qint64 kMaxTile_bytes = 8LL * 1024 * 1024;

    explicit TileDiskCache(QString folder, qint64 size_limit_bytes = kDefaultSizeLimit_bytes);

    // The per-user cache folder for one server: <user cache>/trevano/tiles/<hash of the
    // URL template>, so tiles of different servers never mix.
    static QString defaultFolder(const QString& url_template);

    QString folder() const { return folder_; }
    qint64 sizeLimitBytes() const { return size_limit_bytes_; }
    QString tilePath(const TileKey& key) const;

    // The cached tile, fresh or expired at now_utc; nothing when absent or not a picture
    // (such a file is removed).
    std::optional<Entry> find(const TileKey& key, const QDateTime& now_utc) const;

    // Keeps the tile's bytes with its expiry; false (and nothing kept) when the bytes are
    // not a picture or cannot be written. Then removes the oldest tiles while the folder
    // holds more than the limit.
    bool store(const TileKey& key, const QByteArray& bytes, const QDateTime& expires_utc,
               const Validators& validators = {});

    // A cached tile the server said is unchanged: its new expiry; false when there is no
    // such tile.
    bool renew(const TileKey& key, const QDateTime& expires_utc);

    // The cached tile's validators without reading its picture; empty when there are none.
    Validators validators(const TileKey& key) const;

    // Bytes of the tiles (and their .meta files) in the folder now.
    qint64 sizeBytes() const;

    // When a tile the server sent at now_utc expires: Cache-Control max-age first, then
    // Expires, else kDefaultLifetime_s.
    static QDateTime expiryFromHeaders(const QByteArray& cache_control, const QByteArray& expires,
                                       const QDateTime& now_utc);

private:
    void removeTile(const QString& path) const;
    void trimToLimit();

    QString folder_;
    qint64 size_limit_bytes_;
    mutable std::optional<qint64> size_bytes_; // counted on first need, then kept up to date
};

} // namespace trevano
