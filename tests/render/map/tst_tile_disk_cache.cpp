// The disk cache of downloaded tiles: a hit, expiry from the server's headers, the size
// limit removing the oldest tiles first, and files that are not pictures.

#include "render/map/TileDiskCache.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

QByteArray pngBytes(const QColor& colour, int side_px = 256) {
    QImage image(side_px, side_px, QImage::Format_RGB32);
    image.fill(colour);
    // Some noise, so the files are not all a few hundred bytes.
    for (int i = 0; i < side_px; ++i)
        image.setPixelColor((i * 37) % side_px, (i * 91) % side_px, QColor(i % 256, 0, 255 - i % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

} // namespace

class TestTileDiskCache : public QObject {
    Q_OBJECT

private slots:
    void hitAndMiss() {
        QTemporaryDir dir;
        TileDiskCache cache(dir.path());
        const TileKey key{12, 2047, 1362};
        QVERIFY(!cache.find(key, kNow));
        QVERIFY(cache.store(key, pngBytes(Qt::green), kNow.addSecs(3600)));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/12/2047/1362.png")));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/12/2047/1362.png.meta")));
        const auto entry = cache.find(key, kNow);
        QVERIFY(entry);
        QCOMPARE(entry->image.size(), QSize(256, 256));
        QCOMPARE(entry->image.pixelColor(0, 255), QColor(Qt::green));
        QCOMPARE(entry->freshness, TileFreshness::Fresh);
        QCOMPARE(entry->expires_utc, kNow.addSecs(3600));
        QVERIFY(!cache.find({12, 2047, 1363}, kNow));
        QVERIFY(!cache.find({13, 2047, 1362}, kNow));
        // A second cache over the same folder (the next run) finds it too.
        QVERIFY(TileDiskCache(dir.path()).find(key, kNow));
    }

    void expiry_data() {
        QTest::addColumn<qint64>("lifetime_s");
        QTest::addColumn<qint64>("asked_after_s");
        QTest::addColumn<TileFreshness>("freshness");
        QTest::newRow("within") << qint64(3600) << qint64(3599) << TileFreshness::Fresh;
        QTest::newRow("at the expiry") << qint64(3600) << qint64(3600) << TileFreshness::Expired;
        QTest::newRow("after") << qint64(60) << qint64(86400) << TileFreshness::Expired;
        QTest::newRow("already expired when stored") << qint64(0) << qint64(0) << TileFreshness::Expired;
    }
    void expiry() {
        QFETCH(qint64, lifetime_s);
        QFETCH(qint64, asked_after_s);
        QFETCH(TileFreshness, freshness);
        QTemporaryDir dir;
        TileDiskCache cache(dir.path());
        const TileKey key{3, 1, 2};
        QVERIFY(cache.store(key, pngBytes(Qt::red), kNow.addSecs(lifetime_s)));
        const auto entry = cache.find(key, kNow.addSecs(asked_after_s));
        QVERIFY(entry);
        QCOMPARE(entry->freshness, freshness);
    }

    void tileWithoutItsExpiryIsExpired() {
        QTemporaryDir dir;
        TileDiskCache cache(dir.path());
        const TileKey key{5, 3, 4};
        QVERIFY(cache.store(key, pngBytes(Qt::red), kNow.addSecs(3600)));
        QVERIFY(QFile::remove(cache.tilePath(key) + QStringLiteral(".meta")));
        auto entry = cache.find(key, kNow);
        QVERIFY(entry);
        QCOMPARE(entry->freshness, TileFreshness::Expired);
        // Nor with a damaged one.
        QFile meta(cache.tilePath(key) + QStringLiteral(".meta"));
        QVERIFY(meta.open(QIODevice::WriteOnly));
        meta.write("tomorrow\n");
        meta.close();
        entry = cache.find(key, kNow);
        QVERIFY(entry);
        QCOMPARE(entry->freshness, TileFreshness::Expired);
    }

    void expiryFromHeaders_data() {
        QTest::addColumn<QByteArray>("cache_control");
        QTest::addColumn<QByteArray>("expires");
        QTest::addColumn<qint64>("lifetime_s");
        QTest::newRow("max-age") << QByteArray("max-age=3600") << QByteArray() << qint64(3600);
        QTest::newRow("max-age among others")
            << QByteArray("public, max-age=604800, stale-while-revalidate=86400") << QByteArray()
            << qint64(604800);
        QTest::newRow("max-age before Expires")
            << QByteArray("max-age=60") << QByteArray("Sun, 01 Mar 2026 13:00:00 GMT") << qint64(60);
        QTest::newRow("Expires") << QByteArray() << QByteArray("Sun, 01 Mar 2026 13:00:00 GMT")
                                 << qint64(3600);
        QTest::newRow("s-maxage is not max-age")
            << QByteArray("s-maxage=10") << QByteArray("Sun, 01 Mar 2026 12:30:00 GMT") << qint64(1800);
        QTest::newRow("no-cache") << QByteArray("no-cache") << QByteArray() << qint64(0);
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << TileDiskCache::kDefaultLifetime_s;
        QTest::newRow("Expires not a date")
            << QByteArray() << QByteArray("-1") << TileDiskCache::kDefaultLifetime_s;
        QTest::newRow("huge max-age")
            << QByteArray("max-age=99999999999999999999") << QByteArray() << qint64(999999999999);
    }
    void expiryFromHeaders() {
        QFETCH(QByteArray, cache_control);
        QFETCH(QByteArray, expires);
        QFETCH(qint64, lifetime_s);
        QCOMPARE(kNow.secsTo(TileDiskCache::expiryFromHeaders(cache_control, expires, kNow)), lifetime_s);
    }

    void validatorsAndRenewal() {
        QTemporaryDir dir;
        TileDiskCache cache(dir.path());
        const TileKey key{8, 40, 90};
        // A header value that would break the file's lines is kept on one line.
        QVERIFY(cache.store(key, pngBytes(Qt::red), kNow.addSecs(10), {"\"abc\"\n999", "Sun, 01 Mar 2026"}));
        TileDiskCache::Validators kept = cache.validators(key);
        QCOMPARE(kept.etag, QByteArray("\"abc\" 999"));
        QCOMPARE(kept.last_modified, QByteArray("Sun, 01 Mar 2026"));
        QCOMPARE(cache.find(key, kNow.addSecs(10))->expires_utc, kNow.addSecs(10));
        QVERIFY(cache.renew(key, kNow.addSecs(500)));
        const auto renewed = cache.find(key, kNow.addSecs(20));
        QVERIFY(renewed);
        QCOMPARE(renewed->freshness, TileFreshness::Fresh);
        QCOMPARE(renewed->validators.etag, QByteArray("\"abc\" 999"));
        QCOMPARE(cache.sizeBytes(), TileDiskCache(dir.path()).sizeBytes());
        QVERIFY(!cache.renew({8, 41, 90}, kNow.addSecs(500)));
        QVERIFY(cache.validators({8, 41, 90}).etag.isEmpty());
    }

    void sizeLimitRemovesTheOldest() {
        QTemporaryDir dir;
        const QByteArray bytes = pngBytes(Qt::blue);
        const qint64 per_tile_bytes = bytes.size() + 16; // with its .meta
        TileDiskCache cache(dir.path(), 3 * per_tile_bytes + 10);
        QList<TileKey> keys;
        for (int i = 0; i < 5; ++i) {
            const TileKey key{10, 100 + i, 200};
            keys.append(key);
            QVERIFY(cache.store(key, bytes, kNow.addDays(1)));
            // Stored a minute apart, as a session of browsing would.
            QFile file(cache.tilePath(key));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-600 + 60 * i),
                                     QFileDevice::FileModificationTime));
            file.close();
        }
        QVERIFY(cache.sizeBytes() <= cache.sizeLimitBytes());
        QVERIFY(!cache.find(keys[0], kNow));
        QVERIFY(!cache.find(keys[1], kNow));
        QVERIFY(!QFile::exists(cache.tilePath(keys[0]) + QStringLiteral(".meta")));
        for (int i = 2; i < 5; ++i)
            QVERIFY2(cache.find(keys[i], kNow), qPrintable(QString::number(i)));
        // The count kept in memory agrees with the disk.
        QCOMPARE(cache.sizeBytes(), TileDiskCache(dir.path()).sizeBytes());
    }

    void notAPicture_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an error page") << QByteArray("<html><body>503 Service Unavailable</body></html>");
        QTest::newRow("half a PNG") << pngBytes(Qt::yellow).left(60);
        QTest::newRow("empty") << QByteArray();
    }
    void notAPicture() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        TileDiskCache cache(dir.path());
        const TileKey key{7, 10, 20};
        // Not kept when stored.
        QVERIFY(!cache.store(key, bytes, kNow.addDays(1)));
        QVERIFY(!QFile::exists(cache.tilePath(key)));
        // Found on the disk (a crash mid-write, another program): a miss, and removed.
        QVERIFY(cache.store(key, pngBytes(Qt::yellow), kNow.addDays(1)));
        QFile file(cache.tilePath(key));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        QVERIFY(!cache.find(key, kNow));
        QVERIFY(!QFile::exists(cache.tilePath(key)));
        QVERIFY(!QFile::exists(cache.tilePath(key) + QStringLiteral(".meta")));
    }

    void unwritableFolder() {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("file"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The cache folder would have to be made inside a file.
        TileDiskCache cache(blocker + QStringLiteral("/tiles"));
        QVERIFY(!cache.store({1, 0, 0}, pngBytes(Qt::red), kNow.addDays(1)));
        QVERIFY(!cache.find({1, 0, 0}, kNow));
    }

    void defaultFolderPerServer() {
        const QString osm =
            TileDiskCache::defaultFolder(QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
        const QString other =
            TileDiskCache::defaultFolder(QStringLiteral("https://tiles.example.org/{z}/{x}/{y}.png"));
        QVERIFY(osm != other);
        QVERIFY(osm.contains(QStringLiteral("/trevano/tiles/")));
        QCOMPARE(QFileInfo(osm).dir(), QFileInfo(other).dir());
    }
};

QTEST_MAIN(TestTileDiskCache)
#include "tst_tile_disk_cache.moc"
