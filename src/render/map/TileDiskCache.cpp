#include "render/map/TileDiskCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <vector>

namespace trevano {

namespace {

const QString kMetaSuffix = QStringLiteral(".meta");

struct Meta {
    std::optional<QDateTime> expires_utc;
    TileDiskCache::Validators validators;
};

// Header values are kept to one line of a sensible length.
QByteArray oneLine(const QByteArray& value) {
    QByteArray line = value.left(256);
    line.replace('\n', ' ').replace('\r', ' ');
    return line.trimmed();
}

Meta readMeta(const QString& meta_path) {
    Meta meta;
    QFile file(meta_path);
    if (!file.open(QIODevice::ReadOnly))
        return meta;
    const QList<QByteArray> lines = file.read(1024).split('\n');
    bool ok = false;
    const qint64 expires_ms = lines.value(0).trimmed().toLongLong(&ok);
    if (ok)
        meta.expires_utc = QDateTime::fromMSecsSinceEpoch(expires_ms, Qt::UTC);
    meta.validators.etag = oneLine(lines.value(1));
    meta.validators.last_modified = oneLine(lines.value(2));
    return meta;
}

QByteArray metaText(const QDateTime& expires_utc, const TileDiskCache::Validators& validators) {
    return QByteArray::number(expires_utc.toMSecsSinceEpoch()) + '\n' + oneLine(validators.etag) + '\n' +
           oneLine(validators.last_modified) + '\n';
}

// An HTTP date ("Sun, 01 Mar 2026 13:00:00 GMT"), always in GMT; invalid otherwise.
QDateTime httpDate(const QByteArray& text) {
    QString trimmed = QString::fromLatin1(text).trimmed();
    if (!trimmed.endsWith(QLatin1String(" GMT")))
        return QDateTime::fromString(trimmed, Qt::RFC2822Date).toUTC();
    trimmed.chop(4);
    QDateTime when = QLocale::c().toDateTime(trimmed, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"));
    when.setTimeSpec(Qt::UTC);
    return when;
}

// A cache file replaced whole (a reader sees the old tile or the new one, never half),
// but not flushed to the disk the way the user's files are: a tile lost in a power cut is
// fetched again, and a flush per tile would stall the map while it fills.
bool writeWhole(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

TileDiskCache::TileDiskCache(QString folder, qint64 size_limit_bytes)
    : folder_(std::move(folder))
    , size_limit_bytes_(std::max<qint64>(0, size_limit_bytes)) {}

QString TileDiskCache::defaultFolder(const QString& url_template) {
    const QByteArray hash =
        QCryptographicHash::hash(url_template.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // Shared by the viewer and the command line, so a map drawn once is at hand in both.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/trevano/tiles/") + QString::fromLatin1(hash);
}

QString TileDiskCache::tilePath(const TileKey& key) const {
    return QStringLiteral("%1/%2/%3/%4.png").arg(folder_).arg(key.zoom).arg(key.x).arg(key.y);
}

void TileDiskCache::removeTile(const QString& path) const {
    for (const QString& file : {path, path + kMetaSuffix}) {
        const qint64 file_bytes = QFileInfo(file).size();
        if (QFile::remove(file) && size_bytes_)
            *size_bytes_ = std::max<qint64>(0, *size_bytes_ - file_bytes);
    }
}

std::optional<TileDiskCache::Entry> TileDiskCache::find(const TileKey& key, const QDateTime& now_utc) const {
    const QString path = tilePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > kMaxTile_bytes) {
        file.close();
        removeTile(path);
        return std::nullopt;
    }
    const QImage image = QImage::fromData(file.readAll());
    file.close();
    if (image.isNull()) {
        // Half a download or a server's error page: fetch it again rather than keep it.
        removeTile(path);
        return std::nullopt;
    }
    Entry entry;
    entry.image = image;
    // A tile without its expiry is of unknown age: use it, and fetch it again when online.
    const Meta meta = readMeta(path + kMetaSuffix);
    const std::optional<QDateTime>& expires_utc = meta.expires_utc;
    entry.expires_utc = expires_utc.value_or(QDateTime());
    entry.validators = meta.validators;
    entry.freshness = expires_utc && *expires_utc > now_utc ? TileFreshness::Fresh : TileFreshness::Expired;
    return entry;
}

bool TileDiskCache::store(const TileKey& key, const QByteArray& bytes, const QDateTime& expires_utc,
                          const Validators& validators) {
    if (bytes.isEmpty() || bytes.size() > kMaxTile_bytes || QImage::fromData(bytes).isNull())
        return false;
    const QString path = tilePath(key);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    const qint64 old_bytes = QFileInfo(path).size() + QFileInfo(path + kMetaSuffix).size();
    const QByteArray meta = metaText(expires_utc, validators);
    if (!writeWhole(path, bytes))
        return false;
    if (!writeWhole(path + kMetaSuffix, meta)) {
        removeTile(path);
        return false;
    }
    if (size_bytes_)
        *size_bytes_ += bytes.size() + meta.size() - old_bytes;
    trimToLimit();
    return true;
}

bool TileDiskCache::renew(const TileKey& key, const QDateTime& expires_utc) {
    const QString path = tilePath(key);
    if (!QFileInfo(path).isFile())
        return false;
    const QString meta_path = path + kMetaSuffix;
    const qint64 old_bytes = QFileInfo(meta_path).size();
    const QByteArray meta = metaText(expires_utc, readMeta(meta_path).validators);
    if (!writeWhole(meta_path, meta))
        return false;
    if (size_bytes_)
        *size_bytes_ += meta.size() - old_bytes;
    return true;
}

TileDiskCache::Validators TileDiskCache::validators(const TileKey& key) const {
    return readMeta(tilePath(key) + kMetaSuffix).validators;
}

qint64 TileDiskCache::sizeBytes() const {
    if (!size_bytes_) {
        qint64 total = 0;
        QDirIterator it(folder_, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        size_bytes_ = total;
    }
    return *size_bytes_;
}

void TileDiskCache::trimToLimit() {
    if (sizeBytes() <= size_limit_bytes_)
        return;
    struct Stored {
        QString path;
        QDateTime stored_utc;
    };
    std::vector<Stored> tiles;
    QDirIterator it(folder_, {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        tiles.push_back({it.filePath(), it.fileInfo().lastModified().toUTC()});
    }
    std::sort(tiles.begin(), tiles.end(),
              [](const Stored& a, const Stored& b) { return a.stored_utc < b.stored_utc; });
    // Recounted from the disk: other copies of the program may share the folder.
    size_bytes_.reset();
    for (const Stored& tile : tiles) {
        if (sizeBytes() <= size_limit_bytes_)
            break;
        removeTile(tile.path);
    }
}

QDateTime TileDiskCache::expiryFromHeaders(const QByteArray& cache_control, const QByteArray& expires,
                                           const QDateTime& now_utc) {
    static const QRegularExpression max_age(QStringLiteral("(?:^|[,\\s])max-age\\s*=\\s*\"?(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = max_age.match(QString::fromLatin1(cache_control));
    if (match.hasMatch()) {
        bool ok = false;
        const qint64 seconds = match.captured(1).left(12).toLongLong(&ok);
        if (ok)
            return now_utc.addSecs(seconds);
    }
    if (cache_control.contains("no-cache") || cache_control.contains("no-store"))
        return now_utc;
    if (!expires.isEmpty()) {
        const QDateTime when = httpDate(expires);
        if (when.isValid())
            return when;
    }
    return now_utc.addSecs(kDefaultLifetime_s);
}

} // namespace trevano
