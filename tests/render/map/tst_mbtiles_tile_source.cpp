// Tiles from MBTiles files written here with SQLite, as the programs that make them do:
// rows counted from the south, the credit in the metadata table, and files that are
// damaged or of another kind.

#include "core/library/MbTilesArchive.h"
#include "render/map/MbTilesTileSource.h"

#include "MbTilesFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

using test::StoredTile;

QByteArray sha1(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class TestMbTilesTileSource : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_good;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_good = m_dir.filePath(QStringLiteral("good.mbtiles"));
        test::writeMbTiles(m_good, test::kMbTilesSchema,
                           {
                               // zoom 1, column 0, slippy row 0 is TMS row 1.
                               {1, 0, 1, test::pngTileBytes(Qt::red)},
                               {1, 1, 1, test::pngTileBytes(Qt::green)},
                               // zoom 2, column 1, TMS row 0 is the bottom row: slippy row 3.
                               {2, 1, 0, test::pngTileBytes(Qt::blue)},
                               {3, 0, 0, QByteArray("not a picture")},
                               {3, 1, 0, QByteArray()},
                           });
    }

    void tiles_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("colour"); // invalid: no tile
        QTest::newRow("z1 0/0") << 1 << 0 << 0 << QColor(Qt::red);
        QTest::newRow("z1 1/0") << 1 << 1 << 0 << QColor(Qt::green);
        QTest::newRow("z1 0/1 not stored") << 1 << 0 << 1 << QColor();
        QTest::newRow("z2 1/3 bottom row") << 2 << 1 << 3 << QColor(Qt::blue);
        QTest::newRow("z2 1/0 is not the TMS row 0") << 2 << 1 << 0 << QColor();
        QTest::newRow("stored bytes not a picture") << 3 << 0 << 7 << QColor();
        QTest::newRow("stored empty") << 3 << 1 << 7 << QColor();
        QTest::newRow("column beyond the grid") << 1 << 2 << 0 << QColor();
        QTest::newRow("negative row") << 1 << 0 << -1 << QColor();
        QTest::newRow("zoom far beyond") << 40 << 0 << 0 << QColor();
    }
    void tiles() {
        QFETCH(int, zoom);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QColor, colour);
        MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(m_good);
        QVERIFY2(opened.source, qPrintable(opened.error));
        const std::optional<QImage> image = opened.source->tile({zoom, x, y});
        QCOMPARE(image.has_value(), colour.isValid());
        if (image)
            QCOMPARE(image->pixelColor(128, 128), colour);
    }

    void metadata() {
        const MbTilesArchive::OpenResult opened = MbTilesArchive::open(m_good);
        QVERIFY(opened.archive);
        QCOMPARE(opened.archive->format(), QStringLiteral("png"));
        QCOMPARE(opened.archive->metadata(QStringLiteral("name")), QStringLiteral("test area"));
        QCOMPARE(opened.archive->metadata(QStringLiteral("minzoom")), QString());
        // The stored credit is HTML; the map draws plain text.
        QCOMPARE(MbTilesTileSource::open(m_good).source->attribution(),
                 QStringLiteral("© OpenStreetMap contributors"));
    }

    void readOnly() {
        const QByteArray before = sha1(m_good);
        {
            MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(m_good);
            QVERIFY(opened.source);
            for (int i = 0; i < 3; ++i)
                QVERIFY(opened.source->tile({1, 0, 0}));
        }
        QCOMPARE(sha1(m_good), before);
        QVERIFY(!QFile::exists(m_good + QStringLiteral("-journal")));
        QVERIFY(!QFile::exists(m_good + QStringLiteral("-wal")));
    }

    void notAnArchive_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("schema"); // empty: bytes written instead
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file") << QStringLiteral("notes.mbtiles") << QStringList{}
                                   << QByteArray("these are not tiles\n").repeated(100)
                                   << QStringLiteral("damaged or not an MBTiles file");
        QTest::newRow("empty file") << QStringLiteral("empty.mbtiles") << QStringList{} << QByteArray()
                                    << QStringLiteral("no tiles table");
        QTest::newRow("SQLite without tiles")
            << QStringLiteral("other.db")
            << QStringList{QStringLiteral("CREATE TABLE recordings (path TEXT)")} << QByteArray()
            << QStringLiteral("no tiles table");
        QTest::newRow("tiles of another shape")
            << QStringLiteral("shape.mbtiles")
            << QStringList{QStringLiteral("CREATE TABLE tiles (z, x, y, data)")} << QByteArray()
            << QStringLiteral("tiles table lacks");
        QTest::newRow("missing") << QStringLiteral("absent.mbtiles") << QStringList{} << QByteArray("-")
                                 << QStringLiteral("no such file");
        QTest::newRow("a folder") << QStringLiteral("folder.mbtiles") << QStringList{} << QByteArray("/")
                                  << QStringLiteral("not a regular file");
    }
    void notAnArchive() {
        QFETCH(QString, name);
        QFETCH(QStringList, schema);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(name);
        if (!schema.isEmpty()) {
            test::writeMbTiles(path, schema);
        } else if (bytes == "/") {
            QVERIFY(QDir().mkpath(path));
        } else if (bytes != "-") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(path);
        QVERIFY(!opened.source);
        QVERIFY2(opened.error.contains(path), qPrintable(opened.error));
        QVERIFY2(opened.error.contains(reason), qPrintable(opened.error));
        QVERIFY(opened.error.startsWith(QStringLiteral("Cannot read the map tiles file")));
    }

    void truncatedArchive_data() {
        QTest::addColumn<qint64>("kept_bytes");
        QTest::newRow("header only") << qint64(100);
        QTest::newRow("first page") << qint64(4096);
        QTest::newRow("all but the last page") << qint64(-4096);
        QTest::newRow("one byte short") << qint64(-1);
    }
    void truncatedArchive() {
        QFETCH(qint64, kept_bytes);
        QFile good(m_good);
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray all = good.readAll();
        const QString path = m_dir.filePath(QStringLiteral("truncated-%1.mbtiles").arg(kept_bytes));
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(all.left(kept_bytes > 0 ? kept_bytes : all.size() + kept_bytes));
        cut.close();
        // It opens with a reason or gives what it still has; it never crashes.
        MbTilesTileSource::OpenResult opened = MbTilesTileSource::open(path);
        if (!opened.source) {
            QVERIFY(opened.error.contains(path));
            return;
        }
        for (int zoom = 1; zoom <= 3; ++zoom)
            for (int x = 0; x < (1 << zoom); ++x)
                for (int y = 0; y < (1 << zoom); ++y)
                    opened.source->tile({zoom, x, y});
        opened.source->attribution();
    }
};

QTEST_MAIN(TestMbTilesTileSource)
#include "tst_mbtiles_tile_source.moc"
