// The library build, its tracks (KML/GPX) and the ECO figures on recordings of other
// cameras' telemetry formats, named by the recorder's naming rules.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/library/GpxTraceWriter.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/Library.h"
#include "core/library/LibraryRecordReader.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace trevano;
using test::box;

namespace {

// Little-endian bytes of a value, as Camera Motion Metadata stores them.
template <typename T> QByteArray le(T value) {
    return test::littleEndian(value);
}

QByteArray cammGps(double latitude, double longitude, float east_mps, float north_mps) {
    return le<quint16>(0) + le<quint16>(6) + le<double>(1.2e9) + le<qint32>(3) + le<double>(latitude) +
           le<double>(longitude) + le<float>(100) + le<float>(5) + le<float>(5) + le<float>(east_mps) +
           le<float>(north_mps) + le<float>(0) + le<float>(1);
}

QByteArray cammAcceleration(float x, float y, float z) {
    return le<quint16>(0) + le<quint16>(3) + le<float>(x) + le<float>(y) + le<float>(z);
}

// A phone's motion track: five fixes going north at 10 m/s and an acceleration sample
// of 1.5 g along x beside each.
RecordingOptions cammRecording() {
    MetadataTrackOptions track;
    track.sample_entry = test::sampleEntry("camm");
    for (int i = 0; i < 5; ++i) {
        track.samples.push_back({std::uint32_t(i * 200), cammGps(48.0 + i * 0.001, 11.5, 0, 10)});
        track.samples.push_back(
            {std::uint32_t(i * 200 + 100), cammAcceleration(1.5f * 9.80665f, 0, 9.80665f)});
    }
    return test::withMetadataTrack(track);
}

// A camera's own top-level boxes: a GPS log of timestamped sentences and G-sensor records
// (128 counts to the g).
RecordingOptions logBoxRecording() {
    RecordingOptions options = test::telemetryOnly();
    options.camera_boxes = [](std::uint64_t) {
        QByteArray log;
        for (int i = 0; i < 3; ++i)
            log +=
                QStringLiteral("[%1]$GPRMC,1227%2.00,A,3723.2475,N,12158.3416,W,020.0,084.4,230514,,,A\r\n")
                    .arg(qint64(1400848020000) + i * 1000)
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .toLatin1();
        QByteArray gsensor;
        for (int i = 0; i < 4; ++i) {
            QByteArray record(10, '\0');
            qToBigEndian<quint32>(quint32(i * 500), record.data());
            qToBigEndian<qint16>(qint16(i * 32), record.data() + 4);
            qToBigEndian<qint16>(qint16(128), record.data() + 8); // 1 g down, as a camera at rest feels
            gsensor += record;
        }
        return CameraBoxes{box("free", box("gps ", log) + box("3gf ", gsensor)), {}};
    };
    return options;
}

} // namespace

class TestLibraryTelemetryFormats : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_card;
    QList<BuildEntry> m_entries;
    // Recording name -> valid fixes and acceleration samples it must give.
    struct Expected {
        int fixes;
        int acceleration;
        TrackFix first;
    };
    QHash<QString, Expected> m_expected;

    void add(const QString& name, const Expected& expected) {
        m_entries.append({name, m_card, QDateTime(QDate(2014, 10, 23), QTime(12, 0)), QStringLiteral("1")});
        m_expected.insert(name, expected);
    }

    void write(const QString& name, const RecordingOptions& options, const Expected& expected) {
        QString error;
        QVERIFY2(RecordingWriter::writeFile(QDir(m_card).filePath(name), options, &error), qPrintable(error));
        add(name, expected);
    }

    void copyReal(const char* real, const QString& name, const Expected& expected) {
        const QString path = realFile(real);
        if (path.isEmpty())
            return;
        QVERIFY(QFile::copy(path, QDir(m_card).filePath(name)));
        add(name, expected);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_card = m_dir.filePath(QStringLiteral("card"));
        QVERIFY(QDir().mkpath(m_card));
        write(QStringLiteral("evt_141023_120000_1.mp4"), cammRecording(), {5, 5, {48.0, 11.5}});
        write(QStringLiteral("evt_141023_120100_1.mp4"), logBoxRecording(),
              {3, 4, {37 + 23.2475 / 60, -(121 + 58.3416 / 60)}});
        copyReal("gopro_karma.mp4", QStringLiteral("rec_170417_192757_1.mp4"),
                 {47, 2397, {33.1253688, -117.3310668}});
        copyReal("70mai_NO20191130-120156-000121.MP4", QStringLiteral("rec_191130_120156_1.mp4"),
                 {61, 0, {52.1905833, 20.7894833}});
    }

    void buildStoresEveryFormatsRows() {
        const QString db = m_dir.filePath(QStringLiteral("blackbox.db"));
        const BuildResult result = Library::build(db, m_entries, LibraryRecordReader::reader());
        QCOMPARE(result.recordings, int(m_entries.size()));
        QVERIFY(result.skipped.isEmpty());

        Library library = Library::open(db);
        QCOMPARE(library.recordingCount(), int(m_entries.size()));
        int expected_rows = 0;
        for (const Expected& e : m_expected)
            expected_rows += e.fixes + e.acceleration;
        QCOMPARE(library.sampleCount(), expected_rows);

        // Tracks, as the KML and GPX exports take them: every recording with GPS.
        const QList<RecordingTrack> tracks = library.tracks();
        QCOMPARE(tracks.size(), m_expected.size());
        for (const RecordingTrack& track : tracks) {
            const Expected e = m_expected.value(track.fname);
            QCOMPARE(track.points.size(), e.fixes);
            QVERIFY2(qAbs(track.points.first().latitude - e.first.latitude) < 1e-7, qPrintable(track.fname));
            QVERIFY2(qAbs(track.points.first().longitude - e.first.longitude) < 1e-7,
                     qPrintable(track.fname));
        }
        const QByteArray kml = KmlTraceWriter::document(tracks);
        const QByteArray gpx = GpxTraceWriter::document(tracks);
        for (const RecordingTrack& track : tracks) {
            QVERIFY(kml.contains(track.fname.toUtf8()));
            QVERIFY(gpx.contains(track.fname.toUtf8()));
        }

        // ECO figures come from the acceleration of the recordings that have it.
        const EcoReportFigures eco = library.ecoFigures({0.5, 0.5, 0.5});
        int with_acceleration = 0;
        for (const Expected& e : m_expected)
            with_acceleration += e.acceleration > 0 ? 1 : 0;
        QCOMPARE(eco.fileCount(), with_acceleration);
        for (const EcoFileFigures& file : eco.files) {
            if (file.fname == QLatin1String("evt_141023_120000_1.mp4")) {
                QCOMPARE(file.mean_abs_g[0], 1.5); // 1.5 g along x in every sample
                QCOMPARE(file.violation_count[0], std::int64_t(5));
            }
        }

        // Search finds them like the recorder's own recordings.
        SearchCriteria all;
        QCOMPARE(library.search(all).size(), m_entries.size());
    }
};

QTEST_GUILESS_MAIN(TestLibraryTelemetryFormats)
#include "tst_library_telemetry_formats.moc"
