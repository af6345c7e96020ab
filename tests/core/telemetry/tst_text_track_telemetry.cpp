// GPS written as text in a subtitle or text track.

#include "RealFiles.h"
#include "TelemetryFixtures.h"

#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/telemetry/TelemetryReaderRegistry.h"
#include "core/telemetry/readers/TextTrackTelemetryReader.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace trevano;
using test::box;

namespace {

// Display flags, justification, colours, box and style follow the common fields: not read.
QByteArray sampleEntry(const char* type) {
    return test::sampleEntry(type, 30);
}

// A text sample: the 16-bit length, then the text.
QByteArray textSample(const QByteArray& text) {
    return test::be16(std::uint16_t(text.size())) + text;
}

// The receiver's RMC and GGA for second `second` after 10:00:00, moving north.
QByteArray sentences(int second, const char* separator = "\r\n") {
    const QByteArray time = "1000" + QByteArray::number(second).rightJustified(2, '0') + ".00";
    const QByteArray latitude = "5211." + QByteArray::number(4350 + second * 10);
    return test::nmea("GPRMC," + time + ",A," + latitude + ",N,02047.3690,E,19.438,0.0,131226,,,A") +
           separator +
           test::nmea("GPGGA," + time + "," + latitude + ",N,02047.3690,E,1,08,0.9," +
                      QByteArray::number(100 + second) + ".0,M,,M,,") +
           separator;
}

QByteArray cameraLine(int second) {
    return "A,131226,1000" + QByteArray::number(second).rightJustified(2, '0') + ".000,5211." +
           QByteArray::number(4350 + second * 10) + ",N,02047.3690,E,036.0," +
           QByteArray::number(100 + second) + ".0M,+00.98,-09.81,+01.96;";
}

RecordingOptions textTrack(const char* entry, const char* handler, MediaHeaderBox header,
                           const std::vector<QByteArray>& texts, std::uint32_t step_ms = 1000) {
    MetadataTrackOptions track;
    track.sample_entry = sampleEntry(entry);
    track.handler = handler;
    track.media_header = header;
    for (std::size_t i = 0; i < texts.size(); ++i)
        track.samples.push_back({std::uint32_t(i) * step_ms, textSample(texts[i])});
    return test::withMetadataTrack(track);
}

} // namespace

class TestTextTrackTelemetry : public QObject {
    Q_OBJECT

    test::FixtureFolder m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    void fixesAreRead_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("handler");
        QTest::addColumn<int>("header");
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::addColumn<int>("fixes");
        QTest::addColumn<int>("first_fix_ms");
        QTest::addColumn<int>("acceleration");

        const QList<QByteArray> nmea{sentences(0), sentences(1), sentences(2)};
        QTest::newRow("tx3g subtitles") << QByteArray("tx3g") << QByteArray("sbtl")
                                        << int(MediaHeaderBox::Subtitle) << nmea << 3 << 0 << 0;
        QTest::newRow("QuickTime text") << QByteArray("text") << QByteArray("text")
                                        << int(MediaHeaderBox::Generic) << nmea << 3 << 0 << 0;
        QTest::newRow("subt handler, other entry")
            << QByteArray("stpp") << QByteArray("subt") << int(MediaHeaderBox::Null) << nmea << 3 << 0 << 0;
        QTest::newRow("sentences run together")
            << QByteArray("tx3g") << QByteArray("sbtl") << int(MediaHeaderBox::Subtitle)
            << QList<QByteArray>{sentences(0, ""), sentences(1, ";"), sentences(2, " ")} << 3 << 0 << 0;
        QTest::newRow("empty samples until the fix")
            << QByteArray("tx3g") << QByteArray("sbtl") << int(MediaHeaderBox::Subtitle)
            << QList<QByteArray>{"", "", "", sentences(0), sentences(1), sentences(2)} << 3 << 3000 << 0;
        QTest::newRow("plain text until the fix")
            << QByteArray("tx3g") << QByteArray("sbtl") << int(MediaHeaderBox::Subtitle)
            << QList<QByteArray>{"NO GPS", sentences(0), sentences(1), sentences(2)} << 3 << 1000 << 0;
        QTest::newRow("the camera's own line")
            << QByteArray("tx3g") << QByteArray("sbtl") << int(MediaHeaderBox::Subtitle)
            << QList<QByteArray>{cameraLine(0), cameraLine(1), cameraLine(2)} << 3 << 0 << 3;
    }
    void fixesAreRead() {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, handler);
        QFETCH(int, header);
        QFETCH(QList<QByteArray>, texts);
        QFETCH(int, fixes);
        QFETCH(int, first_fix_ms);
        QFETCH(int, acceleration);
        const QString path = m_dir.write(QStringLiteral("text.mp4"),
                                         textTrack(entry.constData(), handler, MediaHeaderBox(header),
                                                   std::vector<QByteArray>(texts.begin(), texts.end())));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.status, TelemetryStatus::Read);
        QCOMPARE(r.telemetry.format_name, TextTrackTelemetryReader::kName);
        QVERIFY(!r.telemetry.defect);
        const auto& f = r.telemetry.fixes;
        QCOMPARE(int(f.size()), fixes);
        for (int i = 0; i < fixes; ++i) {
            const GpsFix& fix = f[std::size_t(i)];
            QCOMPARE(fix.time_ms, std::uint32_t(first_fix_ms + i * 1000));
            QVERIFY(fix.isValid());
            QVERIFY(std::abs(fix.latitude_deg - (52 + (11.4350 + i * 0.001) / 60)) < 1e-12);
            QVERIFY(std::abs(fix.longitude_deg - (20 + 47.3690 / 60)) < 1e-12);
            QCOMPARE(fix.altitude_m, std::optional<double>(100 + i));
            QVERIFY(fix.speed_mps && std::abs(*fix.speed_mps - 10.0) < 1e-3);
            QCOMPARE(fix.utc_ms,
                     std::optional<qint64>(
                         QDateTime(QDate(2026, 12, 13), QTime(10, 0, i), Qt::UTC).toMSecsSinceEpoch()));
        }
        QCOMPARE(int(r.telemetry.acceleration.size()), acceleration);
        if (acceleration > 0) {
            const AccelerationSample& a = r.telemetry.acceleration[1];
            QCOMPARE(a.time_ms, 1000u);
            QVERIFY(std::abs(a.x_g - 0.98 / 9.80665) < 1e-12);
            QVERIFY(std::abs(a.y_g + 9.81 / 9.80665) < 1e-12);
            QVERIFY(std::abs(a.z_g - 1.96 / 9.80665) < 1e-12);
        }
    }

    // Subtitles that are only subtitles, and tracks of other kinds, are not claimed.
    void otherTextIsNotClaimed_data() {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QByteArray>("handler");
        QTest::addColumn<QList<QByteArray>>("texts");
        QTest::newRow("dialogue") << QByteArray("tx3g") << QByteArray("sbtl")
                                  << QList<QByteArray>{"Hello.", "$5 only, A,B,C", "Goodbye."};
        QTest::newRow("satellites only") << QByteArray("tx3g") << QByteArray("sbtl")
                                         << QList<QByteArray>{test::nmea("GPGSV,1,1,01,10,85,351,43")};
        QTest::newRow("sentences in a metadata track")
            << QByteArray("mett") << QByteArray("meta") << QList<QByteArray>{sentences(0), sentences(1)};
        QList<QByteArray> late(TextTrackTelemetryReader::kSamplesLookedAt, "NO GPS");
        late << sentences(0);
        QTest::newRow("sentences only after the samples looked at")
            << QByteArray("tx3g") << QByteArray("sbtl") << late;
    }
    void otherTextIsNotClaimed() {
        QFETCH(QByteArray, entry);
        QFETCH(QByteArray, handler);
        QFETCH(QList<QByteArray>, texts);
        const QString path = m_dir.write(QStringLiteral("subtitles.mp4"),
                                         textTrack(entry.constData(), handler, MediaHeaderBox::Subtitle,
                                                   std::vector<QByteArray>(texts.begin(), texts.end())));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(r.telemetry.format_name != TextTrackTelemetryReader::kName);
        QVERIFY(!r.telemetry.hasGps());
    }

    void damagedSamplesKeepTheRest() {
        QByteArray bad = sentences(1);
        bad.replace("02047.3690,E,19", "02047.3691,E,19"); // the RMC's checksum no longer matches
        std::vector<QByteArray> texts{sentences(0), bad, sentences(2)};
        RecordingOptions options = textTrack("tx3g", "sbtl", MediaHeaderBox::Subtitle, texts);
        // A length beyond its sample: what the sample holds is read.
        options.metadata_tracks[0].samples.push_back(
            {3000, test::be16(0xffff) + test::nmea("GPRMC,100003.00,V,,,,,,,131226,,,N")});
        // A sample too short for its length word.
        options.metadata_tracks[0].samples.push_back({4000, QByteArray(1, '\0')});
        const TelemetryResult r =
            TelemetryReaderRegistry::nativeOnly().read(m_dir.write(QStringLiteral("bad.mp4"), options));
        QCOMPARE(r.telemetry.format_name, TextTrackTelemetryReader::kName);
        QVERIFY(r.telemetry.defect);
        QCOMPARE(r.telemetry.defect->fixes_before, std::size_t(1));
        const auto& f = r.telemetry.fixes;
        QCOMPARE(f.size(), std::size_t(4));
        // The GGA of the damaged second still gives its fix, without speed.
        QCOMPARE(f[1].time_ms, 1000u);
        QVERIFY(f[1].isValid());
        QVERIFY(!f[1].speed_mps);
        QCOMPARE(f[1].altitude_m, std::optional<double>(101));
        QCOMPARE(f[3].time_ms, 3000u);
        QVERIFY(!f[3].isValid());
    }

    // A file cut short: the samples it still holds are read.
    void aTruncatedFileKeepsItsFirstSamples() {
        std::vector<QByteArray> texts;
        for (int i = 0; i < 20; ++i)
            texts.push_back(sentences(i));
        RecordingOptions options = textTrack("tx3g", "sbtl", MediaHeaderBox::Subtitle, texts);
        options.moov_placement = MoovPlacement::BeforeMediaData;
        const QString path = m_dir.write(QStringLiteral("cut.mp4"), options);
        const qint64 sample_bytes = textSample(texts[0]).size();
        QVERIFY(QFile::resize(path, QFileInfo(path).size() - sample_bytes * 5 - sample_bytes / 2));
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QCOMPARE(r.telemetry.format_name, TextTrackTelemetryReader::kName);
        QCOMPARE(r.telemetry.fixes.size(), std::size_t(14));
        QCOMPARE(r.telemetry.fixes.back().time_ms, 13000u);
        // The claim reads the sample table and the first samples, the reading all of them.
        QVERIFY(r.bytes_read <= 2 * r.file_size);
    }
    // Bytes changed at random (the sample table among them) and files cut anywhere: never
    // a crash, a hang or a read far beyond what the file holds; fixes in time order.
    void damagedBytesAreReadSafely() {
        std::vector<QByteArray> texts;
        for (int i = 0; i < 6; ++i)
            texts.push_back(i % 2 ? sentences(i) : cameraLine(i));
        const QByteArray whole = test::readWholeFile(m_dir.write(
            QStringLiteral("whole.mp4"), textTrack("tx3g", "sbtl", MediaHeaderBox::Subtitle, texts, 500)));
        QVERIFY(!whole.isEmpty());
        QRandomGenerator random(1213);
        for (int round = 0; round < 2000; ++round) {
            const QByteArray bytes = test::damagedCopy(whole, random);
            const TelemetryResult r = test::readNative(bytes);
            QVERIFY(r.bytes_read <= 4 * std::uint64_t(bytes.size()) + 4096);
            QVERIFY(test::inTimeOrder(r.telemetry.fixes));
        }
    }

    // Other cameras' metadata tracks are not text tracks holding GPS.
    void otherCamerasRealFilesAreNotClaimed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("GoPro") << QStringLiteral("gopro_karma.mp4");
        QTest::newRow("phone") << QStringLiteral("android_mett.mp4");
        QTest::newRow("70mai") << QStringLiteral("70mai_NO20191130-120156-000121.MP4");
    }
    void otherCamerasRealFilesAreNotClaimed() {
        QFETCH(QString, name);
        const QString path = realFile(name.toLatin1().constData());
        if (path.isEmpty())
            QSKIP("the real camera files are not on this machine");
        const TelemetryResult r = TelemetryReaderRegistry::nativeOnly().read(path);
        QVERIFY(!r.telemetry.format_name.contains(TextTrackTelemetryReader::kName));
    }
    // A hand-made table whose thousand chunks all point at the one sample: the bytes read
    // stay within the file's size and the overlap is named.
    void samplesSharingTheirBytesAreNotReadOverAndOver() {
        const QByteArray sample = textSample(sentences(0, ""));
        const QByteArray ftyp = box("ftyp", "isom\0\0\0\0isom");
        const std::uint32_t offset = std::uint32_t(ftyp.size() + 8);
        constexpr std::uint32_t kChunks = 1000;
        Mp4BoxWriter w;
        w.beginBox("moov");
        w.beginBox("trak");
        w.beginBox("mdia");
        w.beginFullBox("mdhd", 0, 0);
        w.u32(0);
        w.u32(0);
        w.u32(1000); // timescale
        w.u32(kChunks);
        w.u32(0);
        w.endBox();
        w.beginFullBox("hdlr", 0, 0);
        w.u32(0);
        w.fourcc("sbtl");
        w.zeros(13);
        w.endBox();
        w.beginBox("minf");
        w.beginFullBox("sthd", 0, 0);
        w.endBox();
        w.beginBox("stbl");
        w.beginFullBox("stsd", 0, 0);
        w.u32(1);
        w.bytes(sampleEntry("tx3g"));
        w.endBox();
        w.beginFullBox("stts", 0, 0);
        w.u32(1);
        w.u32(kChunks);
        w.u32(1);
        w.endBox();
        w.beginFullBox("stsc", 0, 0);
        w.u32(1);
        w.u32(1);
        w.u32(1);
        w.u32(1);
        w.endBox();
        // Sizes one by one: a table of one size for all is bounded by the file already.
        w.beginFullBox("stsz", 0, 0);
        w.u32(0);
        w.u32(kChunks);
        for (std::uint32_t i = 0; i < kChunks; ++i)
            w.u32(std::uint32_t(sample.size()));
        w.endBox();
        w.beginFullBox("stco", 0, 0);
        w.u32(kChunks);
        for (std::uint32_t i = 0; i < kChunks; ++i)
            w.u32(offset);
        w.endBox();
        w.endBox(); // stbl
        w.endBox(); // minf
        w.endBox(); // mdia
        w.endBox(); // trak
        w.endBox(); // moov
        const QByteArray bytes = ftyp + box("mdat", sample) + w.data();
        const TelemetryResult r = test::readNative(bytes);
        QCOMPARE(r.telemetry.format_name, TextTrackTelemetryReader::kName);
        QVERIFY(r.telemetry.defect);
        QVERIFY(r.telemetry.defect->message.contains(QLatin1String("overlap")));
        QVERIFY(!r.telemetry.fixes.empty());
        QVERIFY(r.telemetry.fixes.size() * std::size_t(sample.size()) <= std::size_t(bytes.size()));
        QVERIFY(r.bytes_read <= 4 * std::uint64_t(bytes.size()));
    }
};

QTEST_GUILESS_MAIN(TestTextTrackTelemetry)
#include "tst_text_track_telemetry.moc"
