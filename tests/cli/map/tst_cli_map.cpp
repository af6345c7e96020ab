// trevano-cli map: a recording's GPS track drawn on a PNG of the asked size, from cached
// or MBTiles tiles, without the network; a file without GPS and an output that cannot be
// written end with exit code 1 and say why.

#include "MbTilesFixture.h"
#include "RealFiles.h"

#include "core/recording/DemoDrive.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/sensor/SensorSampleFormat.h"
#include "render/map/MapRenderer.h"
#include "render/map/MapScene.h"
#include "render/map/TileDiskCache.h"
#include "render/map/TileMath.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace trevano;

namespace {

struct Cli {
    int exit_code = -1; // -1: killed at the time limit, or crashed
    QString out;
    QString err;
};

Cli cli(const QStringList& arguments, const QString& cache_home, int timeout_ms = 60000,
        const std::function<void()>& in_child = {}) {
    QProcess p;
    if (in_child)
        p.setChildProcessModifier(in_child);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tile cache of the run is the test's own, never the user's.
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache_home);
    // No proxy or network reachable: the command must not need one.
    env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:9"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TREVANO_CLI_PATH), arguments);
    Cli c;
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return c;
    }
    c.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    c.out = QString::fromUtf8(p.readAllStandardOutput());
    c.err = QString::fromUtf8(p.readAllStandardError());
    return c;
}

int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    return count;
}

// Every tile of a zoom in one colour, rows counted from the south as the format says.
void writeMbTiles(const QString& path, int zoom, const QColor& colour) {
    const QByteArray png = test::pngTileBytes(colour);
    QList<test::StoredTile> tiles;
    for (int x = 0; x < (1 << zoom); ++x)
        for (int row = 0; row < (1 << zoom); ++row)
            tiles.append({zoom, x, row, png});
    test::writeMbTiles(path,
                       {QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT)"),
                        QStringLiteral("INSERT INTO metadata VALUES ('attribution', 'Test tiles')"),
                        QStringLiteral("CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, "
                                       "tile_row INTEGER, tile_data BLOB)")},
                       tiles);
}

} // namespace

class TestCliMap : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_cache_home;
    QString m_drive;  // a minute's drive, its fixes valid after 3 s
    QString m_no_gps; // the recorder's data track with the G-sensor only
    QString m_plain;  // no telemetry at all
    std::vector<GeoPoint> m_track;
    const QColor m_track_colour = MapTrack().colour;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_cache_home = m_dir.filePath(QStringLiteral("cache"));
        RecordingRequest request;
        request.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
        request.duration_s = 60;
        request.invalid_gps_seconds = 3;
        RecordingOptions drive;
        drive.video_tracks.clear();
        drive.sensor_samples = DemoDrive(request).samples();
        m_drive = m_dir.filePath(QStringLiteral("drive.mp4"));
        QString error;
        QVERIFY2(RecordingWriter::writeFile(m_drive, drive, &error), qPrintable(error));

        RecordingOptions no_gps;
        no_gps.video_tracks.clear();
        for (const SensorSample& sample : drive.sensor_samples)
            if (sample.bytes.at(0) == char(SensorSampleFormat::kGSensorKind))
                no_gps.sensor_samples.push_back(sample);
        QVERIFY(!no_gps.sensor_samples.empty());
        QVERIFY(no_gps.sensor_samples.size() < drive.sensor_samples.size());
        m_no_gps = m_dir.filePath(QStringLiteral("no-gps.mp4"));
        QVERIFY2(RecordingWriter::writeFile(m_no_gps, no_gps, &error), qPrintable(error));

        RecordingOptions plain;
        plain.sensor_track = SensorTrack::Absent;
        plain.duration_ms = 200;
        m_plain = m_dir.filePath(QStringLiteral("plain.mp4"));
        QVERIFY2(RecordingWriter::writeFile(m_plain, plain, &error), qPrintable(error));
    }

    void drawsTheTrack_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("size_px");
        QTest::addColumn<int>("zoom"); // 0: fitted
        QTest::newRow("default size") << QStringList{} << QSize(800, 600) << 0;
        QTest::newRow("asked size") << QStringList{QStringLiteral("--size"), QStringLiteral("320x240")}
                                    << QSize(320, 240) << 0;
        QTest::newRow("asked zoom") << QStringList{QStringLiteral("--size"), QStringLiteral("400x300"),
                                                   QStringLiteral("--zoom"), QStringLiteral("14")}
                                    << QSize(400, 300) << 14;
    }
    void drawsTheTrack() {
        QFETCH(QStringList, options);
        QFETCH(QSize, size_px);
        QFETCH(int, zoom);
        const QString png = m_dir.filePath(QStringLiteral("track-%1.png").arg(QTest::currentDataTag()));
        QElapsedTimer timer;
        timer.start();
        const Cli c = cli(QStringList{QStringLiteral("map"), m_drive, QStringLiteral("-o"), png} + options,
                          m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        // No cached tiles and no network: drawn at once, not after a wait for downloads.
        QVERIFY(timer.elapsed() < 20000);
        const QImage image(png);
        QCOMPARE(image.size(), size_px);
        QVERIFY(c.out.contains(QStringLiteral("zoom %1").arg(zoom ? zoom : 0)) || zoom == 0);
        // The track is drawn, on the light background, and the notice says why there are no tiles.
        QVERIFY(pixelsOf(image, m_track_colour) > 100);
        QVERIFY(pixelsOf(image, MapRenderer::backgroundColour()) > size_px.width() * size_px.height() / 3);
        QVERIFY(pixelsOf(image, MapMarker().colour) > 20);
    }

    void tilesFromTheCache() {
        // The command draws from the tile cache the viewer fills, without any download.
        const QString url = QStringLiteral("https://tiles.test.invalid/{z}/{x}/{y}.png");
        qputenv("XDG_CACHE_HOME", m_cache_home.toUtf8());
        TileDiskCache cache(TileDiskCache::defaultFolder(url));
        qunsetenv("XDG_CACHE_HOME");
        QVERIFY(cache.folder().startsWith(m_cache_home));
        const int zoom = 12;
        // Where the fitted drive lies at zoom 12: a few tiles around its start.
        const QColor green(0x30, 0xc0, 0x30);
        const TileKey centre = TileMath::tileAt(GeoPoint{34.0507083, -118.2527167}, zoom);
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                QVERIFY(cache.store({zoom, centre.x + dx, centre.y + dy}, test::pngTileBytes(green),
                                    QDateTime::currentDateTimeUtc().addDays(1)));
        const QString png = m_dir.filePath(QStringLiteral("cached.png"));
        const Cli c = cli({QStringLiteral("map"), m_drive, QStringLiteral("-o"), png,
                           QStringLiteral("--size"), QStringLiteral("300x200"), QStringLiteral("--zoom"),
                           QString::number(zoom), QStringLiteral("--tile-url"), url},
                          m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(300, 200));
        QVERIFY(pixelsOf(image, green) > 300 * 200 / 2);
        QVERIFY(pixelsOf(image, m_track_colour) > 10);
        QCOMPARE(image.pixelColor(2, 2), green);
    }

    void fetchedTilesAreDrawnAndCached() {
        // --fetch downloads through Qt Network; a file:// folder stands in for the server.
        QTemporaryDir served;
        const QColor teal(0x20, 0x90, 0x90);
        const int zoom = 13;
        const TileKey centre = TileMath::tileAt(GeoPoint{34.0507083, -118.2527167}, zoom);
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy) {
                const QString folder = served.filePath(QStringLiteral("%1/%2").arg(zoom).arg(centre.x + dx));
                QVERIFY(QDir().mkpath(folder));
                QFile tile(QStringLiteral("%1/%2.png").arg(folder).arg(centre.y + dy));
                QVERIFY(tile.open(QIODevice::WriteOnly));
                tile.write(test::pngTileBytes(teal));
            }
        const QString url =
            QUrl::fromLocalFile(served.path()).toString() + QStringLiteral("/{z}/{x}/{y}.png");
        const QString png = m_dir.filePath(QStringLiteral("fetched.png"));
        const QStringList arguments{QStringLiteral("map"),        m_drive,
                                    QStringLiteral("-o"),         png,
                                    QStringLiteral("--size"),     QStringLiteral("300x200"),
                                    QStringLiteral("--zoom"),     QString::number(zoom),
                                    QStringLiteral("--tile-url"), url};
        // Without --fetch nothing is downloaded.
        Cli c = cli(arguments, m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        QCOMPARE(pixelsOf(QImage(png), teal), 0);
        c = cli(arguments + QStringList{QStringLiteral("--fetch")}, m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        QVERIFY(pixelsOf(QImage(png), teal) > 300 * 200 / 2);
        // Kept in the cache: the next run draws them offline, with the server gone.
        served.remove();
        c = cli(arguments, m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        QVERIFY(pixelsOf(QImage(png), teal) > 300 * 200 / 2);
    }

    void tilesFromAnMbTilesFile() {
        const QString archive = m_dir.filePath(QStringLiteral("world.mbtiles"));
        const QColor brown(0x90, 0x60, 0x30);
        writeMbTiles(archive, 3, brown);
        const QString png = m_dir.filePath(QStringLiteral("mbtiles.png"));
        const Cli c =
            cli({QStringLiteral("map"), m_drive, QStringLiteral("-o"), png, QStringLiteral("--zoom"),
                 QStringLiteral("3"), QStringLiteral("--mbtiles"), archive},
                m_cache_home);
        QVERIFY2(c.exit_code == 0, qPrintable(c.err));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(800, 600));
        // The whole picture is tiles but the credit and the (tiny, at zoom 3) track.
        QVERIFY(pixelsOf(image, brown) > 800 * 600 * 9 / 10);
        QCOMPARE(image.pixelColor(0, 0), brown);
        QVERIFY(image.pixelColor(798, 598) != brown); // the archive's credit
    }

    void realCameras_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("GoPro GPMF") << QStringLiteral("gopro_karma.mp4") << 0;
        QTest::newRow("GPS box") << QStringLiteral("70mai_NO20191130-120156-000121.MP4") << 0;
        QTest::newRow("motion track, no GPS") << QStringLiteral("android_mett.mp4") << 1;
    }
    void realCameras() {
        QFETCH(QString, name);
        QFETCH(int, exit_code);
        const QString path = realFile(name.toUtf8().constData());
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        const QString png = m_dir.filePath(QStringLiteral("real-%1.png").arg(QTest::currentDataTag()));
        const Cli c = cli({QStringLiteral("map"), path, QStringLiteral("-o"), png, QStringLiteral("--size"),
                           QStringLiteral("320x240")},
                          m_cache_home);
        QCOMPARE(c.exit_code, exit_code);
        if (exit_code != 0) {
            QVERIFY2(c.err.contains(QStringLiteral("no GPS track in ") + path), qPrintable(c.err));
            return;
        }
        const QImage image(png);
        QCOMPARE(image.size(), QSize(320, 240));
        QVERIFY(pixelsOf(image, m_track_colour) > 20);
    }

    void failures_data() {
        QTest::addColumn<QStringList>("arguments"); // FILE is replaced by the file
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no GPS") << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"),
                                               QStringLiteral("OUT")}
                                << QStringLiteral("no-gps") << 1 << QStringLiteral("no GPS track in FILE");
        QTest::newRow("no telemetry")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("OUT")}
            << QStringLiteral("plain") << 1 << QStringLiteral("no GPS track in FILE");
        QTest::newRow("missing recording")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("OUT")}
            << QStringLiteral("absent") << 1 << QStringLiteral("cannot read FILE");
        QTest::newRow("output folder missing")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"),
                           QStringLiteral("DIR/nowhere/map.png")}
            << QStringLiteral("drive") << 1 << QStringLiteral("cannot write DIR/nowhere/map.png");
        QTest::newRow("output is a folder")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("DIR")}
            << QStringLiteral("drive") << 1 << QStringLiteral("cannot write DIR");
        QTest::newRow("not an archive")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("OUT"),
                           QStringLiteral("--mbtiles"), QStringLiteral("FILE")}
            << QStringLiteral("drive") << 1 << QStringLiteral("Cannot read the map tiles file FILE");
        QTest::newRow("no output") << QStringList{QStringLiteral("FILE")} << QStringLiteral("drive") << 2
                                   << QStringLiteral("no output file");
        QTest::newRow("bad size") << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"),
                                                 QStringLiteral("OUT"), QStringLiteral("--size"),
                                                 QStringLiteral("99999x2")}
                                  << QStringLiteral("drive") << 2 << QStringLiteral("--size");
        QTest::newRow("bad zoom") << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"),
                                                 QStringLiteral("OUT"), QStringLiteral("--zoom"),
                                                 QStringLiteral("20")}
                                  << QStringLiteral("drive") << 2 << QStringLiteral("--zoom");
        QTest::newRow("tile address the map cannot fetch")
            << QStringList{QStringLiteral("FILE"), QStringLiteral("-o"), QStringLiteral("OUT"),
                           QStringLiteral("--tile-url"),
                           QStringLiteral("ftp://tiles.example/{z}/{x}/{y}.png")}
            << QStringLiteral("drive") << 2 << QStringLiteral("--tile-url");
    }
    void failures() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        const QString path = file == QLatin1String("drive")    ? m_drive
                             : file == QLatin1String("no-gps") ? m_no_gps
                             : file == QLatin1String("plain")  ? m_plain
                                                               : m_dir.filePath(QStringLiteral("absent.mp4"));
        const QString out = m_dir.filePath(QStringLiteral("failed.png"));
        for (QString& a : arguments) {
            a.replace(QLatin1String("FILE"), path);
            a.replace(QLatin1String("OUT"), out);
            a.replace(QLatin1String("DIR"), m_dir.path());
        }
        message.replace(QLatin1String("FILE"), path);
        message.replace(QLatin1String("DIR"), m_dir.path());
        const Cli c = cli(QStringList{QStringLiteral("map")} + arguments, m_cache_home);
        QCOMPARE(c.exit_code, exit_code);
        QVERIFY2(c.err.contains(message), qPrintable(c.err));
        QVERIFY(!QFile::exists(out));
    }

    void failedSaveKeepsTheOldFile() {
        // The disk fills up during the save (a file size limit does the same to the program):
        // the picture already there stays as it was, and the message names it.
        const QString png = m_dir.filePath(QStringLiteral("kept.png"));
        QFile old(png);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier map");
        old.close();
        const Cli c =
            cli({QStringLiteral("map"), m_drive, QStringLiteral("-o"), png}, m_cache_home, 60000, [] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{2048, 2048};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        QCOMPARE(c.exit_code, 1);
        QVERIFY2(c.err.contains(QStringLiteral("cannot write ") + png), qPrintable(c.err));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the earlier map"));
    }
};

QTEST_MAIN(TestCliMap)
#include "tst_cli_map.moc"
