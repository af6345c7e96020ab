#include "core/common/FfmpegHandles.h"
#include "core/recording/DemoDrive.h"
#include "core/recording/H264TrackEncoder.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorSampleDecoder.h"
#include "core/sensor/SensorTrackReader.h"
#include "core/sensor/SensorUnits.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>

#include <csignal>
#include <sys/resource.h>

extern "C" {
#include <libavutil/frame.h>
}

using namespace trevano;

namespace {

quint32 be32(const QByteArray& b, qsizetype at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

// Boxes directly inside [begin, end) with the given type, in order (offsets of their headers).
QList<qsizetype> childBoxes(const QByteArray& f, qsizetype begin, qsizetype end, const char* type) {
    QList<qsizetype> found;
    for (qsizetype at = begin; at + 8 <= end;) {
        const quint32 size = be32(f, at);
        if (size < 8 || at + size > end)
            break;
        if (std::memcmp(f.constData() + at + 4, type, 4) == 0)
            found << at;
        at += size;
    }
    return found;
}

qsizetype child(const QByteArray& f, qsizetype parent, const char* type) {
    const QList<qsizetype> c = childBoxes(f, parent + 8, parent + be32(f, parent), type);
    return c.isEmpty() ? -1 : c.first();
}

struct ProcessOutput {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

ProcessOutput run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    ProcessOutput o;
    if (!p.waitForFinished(120000))
        return o;
    o.exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput();
    o.err = p.readAllStandardError();
    return o;
}

RecordingOptions smallOptions(int video_tracks, AudioTrack audio) {
    RecordingOptions o;
    o.video_tracks.clear();
    for (int i = 0; i < video_tracks; ++i)
        o.video_tracks.push_back({160 + 32 * i, 120, i ? QStringLiteral("REAR") : QStringLiteral("FRONT"),
                                  i ? CameraFacing::Backward : CameraFacing::Forward});
    o.audio = audio;
    o.duration_ms = 2000;
    o.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
    RecordingRequest request;
    request.duration_s = 2;
    request.start_time = o.start_time;
    o.sensor_samples = DemoDrive(request).samples();
    return o;
}

} // namespace

class TestRecordingWriter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
    }

    // Independent tools accept the files: ffprobe lists every stream without complaint
    // and ffmpeg decodes video and audio without error.
    void filesAreValidForFfmpeg_data() {
        QTest::addColumn<int>("video_tracks");
        QTest::addColumn<int>("audio");
        QTest::addColumn<int>("placement");
        QTest::addColumn<int>("offsets");
        QTest::addColumn<QString>("streams");
        QTest::newRow("front file") << 1 << int(AudioTrack::Present) << int(MoovPlacement::AfterMediaData)
                                    << int(ChunkOffsetTable::Stco) << QStringLiteral("video,audio,data");
        QTest::newRow("single file, moov first")
            << 2 << int(AudioTrack::Present) << int(MoovPlacement::BeforeMediaData)
            << int(ChunkOffsetTable::Stco) << QStringLiteral("video,video,audio,data");
        QTest::newRow("three views, co64")
            << 3 << int(AudioTrack::Absent) << int(MoovPlacement::AfterMediaData)
            << int(ChunkOffsetTable::Co64) << QStringLiteral("video,video,video,data");
    }
    void filesAreValidForFfmpeg() {
        QFETCH(int, video_tracks);
        QFETCH(int, audio);
        QFETCH(int, placement);
        QFETCH(int, offsets);
        QFETCH(QString, streams);
        if (QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty())
            QSKIP("ffprobe is not installed (scripts/setup.sh installs it)");
        RecordingOptions o = smallOptions(video_tracks, AudioTrack(audio));
        o.moov_placement = MoovPlacement(placement);
        o.chunk_offsets = ChunkOffsetTable(offsets);
        const QString path = m_dir.filePath(QStringLiteral("valid.mp4"));
        QString error;
        QVERIFY2(RecordingWriter::writeFile(path, o, &error), qPrintable(error));

        const ProcessOutput probe =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type,codec_name,width,height,nb_frames"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
        QCOMPARE(probe.exit_code, 0);
        QCOMPARE(probe.err, QByteArray());
        QStringList types;
        const QList<QByteArray> lines = probe.out.trimmed().split('\n');
        for (const QByteArray& line : lines) {
            const QList<QByteArray> f = line.split(',');
            types << QString::fromLatin1(f.value(1));
            if (f.value(1) == "video") {
                QCOMPARE(f.value(0), QByteArray("h264"));
                QCOMPARE(f.value(4).trimmed(), QByteArray("60")); // 2 s at 30 fps
            }
        }
        QCOMPARE(types.join(QLatin1Char(',')), streams);
        if (audio == int(AudioTrack::Present))
            QVERIFY(probe.out.contains("aac,audio"));

        QStringList decode{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path};
        for (int v = 0; v < video_tracks; ++v)
            decode << QStringLiteral("-map") << QStringLiteral("0:v:%1").arg(v);
        if (audio == int(AudioTrack::Present))
            decode << QStringLiteral("-map") << QStringLiteral("0:a");
        decode << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
        const ProcessOutput decoded = run(QStringLiteral("ffmpeg"), decode);
        QCOMPARE(decoded.exit_code, 0);
        QCOMPARE(decoded.err, QByteArray());
    }

    // The data track as the recorder lays it out: null media header, timescale 1000, one
    // sample per chunk, offsets at the kind bytes, 'M' 18 bytes and 'G' 128 bytes.
    void dataTrackLayout() {
        const RecordingOptions o = smallOptions(1, AudioTrack::Present);
        const QString path = m_dir.filePath(QStringLiteral("layout.mp4"));
        QVERIFY(RecordingWriter::writeFile(path, o));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray f = file.readAll();

        const QList<qsizetype> moov = childBoxes(f, 0, f.size(), "moov");
        QCOMPARE(moov.size(), 1);
        const QList<qsizetype> traks = childBoxes(f, moov[0] + 8, moov[0] + be32(f, moov[0]), "trak");
        QCOMPARE(traks.size(), 3);
        const qsizetype mdia = child(f, traks[2], "mdia");
        const qsizetype mdhd = child(f, mdia, "mdhd");
        QCOMPARE(be32(f, mdhd + 20), 1000u);
        const qsizetype minf = child(f, mdia, "minf");
        QVERIFY(child(f, minf, "nmhd") > 0);
        QVERIFY(child(f, child(f, child(f, traks[0], "mdia"), "minf"), "vmhd") > 0);
        const qsizetype stbl = child(f, minf, "stbl");
        const qsizetype stco = child(f, stbl, "stco");
        const qsizetype stsz = child(f, stbl, "stsz");
        const qsizetype stsc = child(f, stbl, "stsc");
        const qsizetype stts = child(f, stbl, "stts");
        QVERIFY(stco > 0 && stsz > 0 && stsc > 0 && stts > 0);
        QCOMPARE(be32(f, stsc + 12), 1u); // one run: every chunk holds one sample
        QCOMPARE(be32(f, stsc + 20), 1u);
        const quint32 count = be32(f, stco + 12);
        QCOMPARE(count, quint32(o.sensor_samples.size()));
        QCOMPARE(count, 22u); // 2 s: 20 'M' and 2 'G'
        for (quint32 i = 0; i < count; ++i) {
            const quint32 offset = be32(f, stco + 16 + 4 * i);
            const quint32 size = be32(f, stsz + 20 + 4 * i);
            QCOMPARE(f.mid(offset, size), o.sensor_samples[i].bytes);
            QCOMPARE(size, f[offset] == 'G' ? 128u : 18u);
        }
        // Durations: 'M' at +0, 'G' at +50, then every 100 ms.
        QCOMPARE(be32(f, stts + 12), 4u);
        QCOMPARE(be32(f, stts + 16), 2u); // M, G: 50 ms each
        QCOMPARE(be32(f, stts + 20), 50u);
        QCOMPARE(be32(f, stts + 24), 9u); // M at 100 .. 900 ms: 100 ms each
        QCOMPARE(be32(f, stts + 28), 100u);
    }

    void keyframeInterval() {
        RecordingOptions o = smallOptions(1, AudioTrack::Absent);
        o.duration_ms = 3000;
        o.keyframe_interval_frames = 30;
        const QString path = m_dir.filePath(QStringLiteral("gop.mp4"));
        QVERIFY(RecordingWriter::writeFile(path, o));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray f = file.readAll();
        const qsizetype moov = childBoxes(f, 0, f.size(), "moov").value(0, -1);
        const qsizetype stbl = child(f, child(f, child(f, child(f, moov, "trak"), "mdia"), "minf"), "stbl");
        const qsizetype stss = child(f, stbl, "stss");
        QCOMPARE(be32(f, stss + 12), 3u);
        QCOMPARE(be32(f, stss + 16), 1u);
        QCOMPARE(be32(f, stss + 20), 31u);
        QCOMPARE(be32(f, stss + 24), 61u);
        QCOMPARE(be32(f, child(f, stbl, "stsz") + 16), 90u);
    }

    void recordingPairNamesAndTimes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("layout");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("rear");
        QTest::newRow("event pair") << QStringLiteral("evt") << int(RecordingLayout::FrontRearPair)
                                    << QStringLiteral("evt_141023_123519_1.mp4")
                                    << QStringLiteral("evt_141023_123519_2.mp4");
        QTest::newRow("normal pair") << QStringLiteral("rec") << int(RecordingLayout::FrontRearPair)
                                     << QStringLiteral("rec_141023_123519_1.mp4")
                                     << QStringLiteral("rec_141023_123519_2.mp4");
        QTest::newRow("single file") << QStringLiteral("emg") << int(RecordingLayout::SingleFile)
                                     << QStringLiteral("emg_141023_123519.mp4") << QString();
    }
    void recordingPairNamesAndTimes() {
        QFETCH(QString, kind);
        QFETCH(int, layout);
        QFETCH(QString, front);
        QFETCH(QString, rear);
        QTemporaryDir folder;
        RecordingRequest r;
        r.kind_word = kind;
        r.layout = RecordingLayout(layout);
        r.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19));
        r.duration_s = 2;
        r.front_width = 320;
        r.front_height = 240;
        r.rear_width = 160;
        r.rear_height = 120;
        const RecordingFiles files = RecordingWriter::writeRecording(folder.path(), r);
        QVERIFY2(files.ok(), qPrintable(files.error));
        QCOMPARE(QFileInfo(files.front_path).fileName(), front);
        QCOMPARE(QFileInfo(files.rear_path).fileName(), rear);
        QCOMPARE(RecordingWriter::recordingStem(kind, r.start_time).size(), 17);
        QCOMPARE(QFileInfo(files.front_path).lastModified(), r.start_time);

        auto store = std::make_unique<SampleStore>();
        const SensorTrackReadResult front_read = SensorTrackReader::read(
            files.front_path,
            RecordingFileMode(layout == int(RecordingLayout::SingleFile) ? RecordingFileMode::SingleFile
                                                                         : RecordingFileMode::TwoFile),
            *store);
        QCOMPARE(front_read.status, SensorTrackStatus::Read);
        QCOMPARE(front_read.sample_count, 22u);
        if (rear.isEmpty()) {
            QCOMPARE(front_read.video_tracks, 2);
            QCOMPARE(front_read.two_video, std::optional<bool>(true));
        } else {
            QCOMPARE(QFileInfo(files.rear_path).lastModified(), r.start_time);
            const SensorTrackReadResult rear_read =
                SensorTrackReader::read(files.rear_path, RecordingFileMode::TwoFile, *store);
            QCOMPARE(rear_read.status, SensorTrackStatus::NoDataTrack);
            QCOMPARE(rear_read.video_tracks, 1);
        }
    }

    // The simulated drive: plausible speeds, a receiver that needs a few seconds, GPS
    // texts the decoder reads back, and a harsh braking only in event recordings.
    void demoDrive_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("braking");
        QTest::newRow("normal") << QStringLiteral("rec") << false;
        QTest::newRow("event") << QStringLiteral("evt") << true;
        QTest::newRow("manual") << QStringLiteral("emg") << true;
    }
    void demoDrive() {
        QFETCH(QString, kind);
        QFETCH(bool, braking);
        RecordingRequest r;
        r.kind_word = kind;
        r.duration_s = 40;
        r.invalid_gps_seconds = 3;
        r.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 35, 19), Qt::UTC);
        r.seed = 3;
        const DemoDrive drive(r);
        for (int mph : drive.speedsMph())
            QVERIFY(mph >= 0 && mph <= 70);
        QCOMPARE(drive.samples().size(), std::size_t(40 * 11));

        auto store = std::make_unique<SampleStore>();
        store->setSampleCount(std::uint32_t(drive.samples().size()));
        for (std::size_t i = 0; i < drive.samples().size(); ++i) {
            store->slot(i).time_ms = drive.samples()[i].time_ms;
            std::memcpy(store->slot(i).data.data(), drive.samples()[i].bytes.constData(),
                        std::size_t(drive.samples()[i].bytes.size()));
        }
        GSensorList g;
        GpsList gps;
        qputenv("TZ", "UTC");
        const SensorDecodeResult decoded =
            SensorSampleDecoder::decode(*store, DecimalCommaMode::Point, g, gps);
        QVERIFY2(decoded.ok(), qPrintable(decoded.error));
        QCOMPARE(g.size(), std::size_t(400));
        QCOMPARE(gps.size(), std::size_t(40));
        for (std::size_t s = 0; s < gps.size(); ++s) {
            QCOMPARE(gps[s].isValid(), s >= 3);
            QCOMPARE(gps[s].time_ms, std::uint32_t(s * 1000 + 50));
            if (!gps[s].isValid())
                continue;
            QVERIFY(qAbs(gps[s].latitude) > 1 && qAbs(gps[s].latitude) < 80);
            QVERIFY(qAbs(gps[s].longitude) > 1 && qAbs(gps[s].longitude) < 180);
            QVERIFY(qAbs(gps[s].speed - drive.speedsMph()[s]) <= 1);
            QCOMPARE(gps[s].date_time,
                     r.start_time.addSecs(qint64(s)).toString(QStringLiteral("yy-MM-dd HH:mm:ss")));
        }
        // The recorder's axes: a braking on X (forward/backward), turns on Y (left/right),
        // Z up and down around rest.
        float hardest_x = 0;
        float widest_y = 0;
        float highest_z = 0;
        double sum_z = 0;
        for (const GSensorRecord& rec : g) {
            hardest_x = std::min(hardest_x, rec.gx);
            widest_y = std::max(widest_y, std::abs(rec.gy));
            highest_z = std::max(highest_z, std::abs(rec.gz));
            sum_z += rec.gz;
        }
        QCOMPARE(hardest_x < -0.7f, braking);
        // A turn of the demo drive stays well below a braking; no sample is a quick turn.
        QVERIFY2(widest_y < 0.5f, qPrintable(QString::number(widest_y)));
        // No gravity on Z: around 0 on average, and no sample as far as the ECO report's
        // default up/down threshold (0.5 g).
        QVERIFY2(std::abs(sum_z / double(g.size())) < 0.05,
                 qPrintable(QString::number(sum_z / double(g.size()))));
        QVERIFY2(highest_z < 0.5f, qPrintable(QString::number(highest_z)));
    }

    // Standing still, every axis reads about 0 (the DOWN lamp stays dark at rest).
    void demoDriveAtRestReadsZero() {
        RecordingRequest r;
        r.kind_word = QStringLiteral("rec");
        r.duration_s = 300;
        r.start_time = QDateTime(QDate(2014, 10, 23), QTime(12, 0), Qt::UTC);
        int resting = 0;
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            r.seed = seed;
            const DemoDrive drive(r);
            for (const SensorSample& sample : drive.samples()) {
                const std::size_t second = sample.time_ms / 1000;
                if (sample.bytes.at(0) != 'M' || second + 1 >= drive.speedsMph().size() ||
                    drive.speedsMph()[second] != 0 || drive.speedsMph()[second + 1] != 0)
                    continue;
                ++resting;
                for (int axis = 1; axis <= 3; ++axis)
                    QVERIFY2(std::abs(SensorUnits::gFromCount(std::uint8_t(sample.bytes.at(axis)))) < 0.1,
                             qPrintable(QStringLiteral("axis %1 at %2 ms").arg(axis).arg(sample.time_ms)));
            }
        }
        QVERIFY2(resting > 0, "the demo drives never stood still");
    }

    // A picture handed to the encoder as it is encodes as the same picture written into
    // frame() does, is not kept once encode() returns, and one of another size or format is
    // refused with a reason instead of being read out of its bounds.
    void encoderTakesPicturesAsGiven_data() {
        QTest::addColumn<bool>("sliced");
        QTest::newRow("sliced threads") << true;
        // Packets come out a few pictures late; flush() gives the last.
        QTest::newRow("frame threads") << false;
    }
    void encoderTakesPicturesAsGiven() {
        QFETCH(bool, sliced);
        constexpr int kWidth = 96;
        constexpr int kHeight = 64;
        constexpr int kFrames = 12;
        const auto fill = [](AVFrame* frame, int index) {
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    frame->data[0][y * frame->linesize[0] + x] =
                        std::uint8_t((x * 3 + y * 5 + index * 7) & 0xFF);
            for (int p = 1; p < 3; ++p)
                for (int y = 0; y < frame->height / 2; ++y)
                    std::memset(frame->data[p] + y * frame->linesize[p], 100 + p * 20 + index,
                                std::size_t(frame->width / 2));
        };
        // A reference-counted YUV 4:2:0 picture of its own; null when out of memory.
        const auto newPicture = [](int width, int height) {
            FramePtr picture(av_frame_alloc());
            if (!picture)
                return picture;
            picture->format = AV_PIX_FMT_YUV420P;
            picture->width = width;
            picture->height = height;
            if (av_frame_get_buffer(picture.get(), 0) < 0)
                picture.reset();
            return picture;
        };
        const auto packetsOf = [&](bool as_given) {
            QString error;
            H264TrackEncoder encoder;
            encoder.setThreadCount(2);
            encoder.setSlicedThreads(sliced);
            std::vector<EncodedPacket> packets;
            if (!encoder.open(kWidth, kHeight, 30, 6, "superfast", 22, &error))
                return std::make_pair(packets, error);
            for (int i = 0; i < kFrames; ++i) {
                bool ok = false;
                if (as_given) {
                    const FramePtr picture = newPicture(kWidth, kHeight);
                    if (!picture)
                        return std::make_pair(packets, QStringLiteral("no memory"));
                    fill(picture.get(), i);
                    ok = encoder.encode(picture.get(), i, packets, &error);
                    if (ok && av_buffer_get_ref_count(picture->buf[0]) != 1)
                        return std::make_pair(packets, QStringLiteral("the encoder kept the picture"));
                } else {
                    av_frame_make_writable(encoder.frame());
                    fill(encoder.frame(), i);
                    ok = encoder.encode(i, packets, &error);
                }
                if (!ok)
                    return std::make_pair(packets, error);
            }
            encoder.flush(packets, &error);
            return std::make_pair(packets, error);
        };
        const auto [copied, copied_error] = packetsOf(false);
        for (std::size_t i = 0; i < copied.size(); ++i)
            QCOMPARE(copied[i].pts, std::int64_t(i)); // in picture order, none lost
        const auto [given, given_error] = packetsOf(true);
        QVERIFY2(copied_error.isEmpty(), qPrintable(copied_error));
        QVERIFY2(given_error.isEmpty(), qPrintable(given_error));
        QCOMPARE(int(given.size()), kFrames);
        QCOMPARE(int(copied.size()), kFrames);
        for (int i = 0; i < kFrames; ++i) {
            QCOMPARE(given[std::size_t(i)].data, copied[std::size_t(i)].data);
            QCOMPARE(given[std::size_t(i)].keyframe, copied[std::size_t(i)].keyframe);
        }

        QString error;
        H264TrackEncoder encoder;
        QVERIFY2(encoder.open(kWidth, kHeight, 30, 6, "superfast", 22, &error), qPrintable(error));
        const FramePtr small = newPicture(kWidth / 2, kHeight);
        QVERIFY(small);
        std::vector<EncodedPacket> packets;
        QVERIFY(!encoder.encode(small.get(), 0, packets, &error));
        QVERIFY2(error.contains(QLatin1String("another size")), qPrintable(error));
        QVERIFY(!encoder.encode(nullptr, 0, packets, &error));
        QVERIFY(packets.empty());
    }

    void rmcSentenceChecksum() {
        const QByteArray s =
            SensorSampleEncoder::rmcSentence(QDateTime(QDate(2014, 5, 23), QTime(12, 35, 19), Qt::UTC), 'A',
                                             37.387458, -121.972360, 10.0, 84.4);
        QCOMPARE(s.left(53), QByteArray("$GPRMC,123519.000,A,3723.2475,N,12158.3416,W,10.0,84."));
        const qsizetype star = s.indexOf('*');
        QVERIFY(star > 0);
        quint8 sum = 0;
        for (qsizetype i = 1; i < star; ++i)
            sum ^= quint8(s[i]);
        QCOMPARE(s.mid(star + 1).toUInt(nullptr, 16), uint(sum));
        const QByteArray sample = SensorSampleEncoder::gps(s);
        QCOMPARE(sample.size(), 128);
        QCOMPARE(sample[0], 'G');
        QCOMPARE(sample[127], '\0');
    }

    void errors_data() {
        QTest::addColumn<int>("case_number");
        QTest::newRow("four video tracks") << 0;
        QTest::newRow("odd picture size") << 1;
        QTest::newRow("sample times going backwards") << 2;
        QTest::newRow("folder does not exist") << 3;
        QTest::newRow("timescale 0") << 4;
    }
    void errors() {
        QFETCH(int, case_number);
        RecordingOptions o = smallOptions(0, AudioTrack::Absent);
        QString path = m_dir.filePath(QStringLiteral("error.mp4"));
        QFile::remove(path);
        switch (case_number) {
        case 0:
            o.video_tracks.assign(4, VideoTrackOptions{32, 32});
            break;
        case 1:
            o.video_tracks = {VideoTrackOptions{33, 32}};
            break;
        case 2:
            o.sensor_samples = {{100, SensorSampleEncoder::gSensor(1, 1, 1)},
                                {50, SensorSampleEncoder::gSensor(1, 1, 1)}};
            break;
        case 3:
            path = m_dir.filePath(QStringLiteral("no/such/folder/x.mp4"));
            break;
        case 4:
            o.sensor_timescale = 0;
            break;
        }
        QString error;
        QVERIFY(!RecordingWriter::writeFile(path, o, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    // A small file's bytes wait in the write buffer and reach the disk only at the final
    // flush: a disk that fills up then (here a file-size limit, which fails the same
    // way) must fail the save and leave the earlier file as it was, not put a
    // truncated recording in its place.
    void diskFullAtTheFinalFlushKeepsTheEarlierFile_data() {
        QTest::addColumn<int>("limit_bytes");
        QTest::newRow("nothing fits") << 0;
        QTest::newRow("the header fits") << 64;
        QTest::newRow("most of it fits") << 1024;
    }
    void diskFullAtTheFinalFlushKeepsTheEarlierFile() {
        QFETCH(int, limit_bytes);
        RecordingOptions o;
        o.video_tracks = {VideoTrackOptions{32, 32}};
        o.frames_per_second = 2;
        o.duration_ms = 1000;
        o.sensor_track = SensorTrack::Absent;
        const QString path = m_dir.filePath(QStringLiteral("flush-%1.mp4").arg(limit_bytes));

        QString error;
        const QString probe = m_dir.filePath(QStringLiteral("probe.mp4"));
        QVERIFY2(RecordingWriter::writeFile(probe, o, &error), qPrintable(error));
        const qint64 full_size = QFileInfo(probe).size();
        QVERIFY2(full_size > limit_bytes && full_size < 16 * 1024, qPrintable(QString::number(full_size)));

        const QByteArray earlier("earlier contents");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(earlier), earlier.size());
        }

        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(limit_bytes);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const bool written = RecordingWriter::writeFile(path, o, &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, old_handler);

        QVERIFY(!written);
        QVERIFY2(error.contains(path), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    }
};

QTEST_GUILESS_MAIN(TestRecordingWriter)
#include "tst_recording_writer.moc"
