#include "export/Mp4SampleEntry.h"
#include "export/Mp4StreamWriter.h"

#include "core/recording/AacTrackEncoder.h"
#include "core/recording/H264TrackEncoder.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SensorTrackReader.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace trevano;

namespace {

constexpr int kFps = 30;
constexpr std::uint32_t kVideoTimescale = 90000;
constexpr std::uint32_t kFrameTicks = kVideoTimescale / kFps;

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

// A few seconds of encoded media to write: H.264 frames (a keyframe every 15), AAC frames
// and the recorder's data samples.
struct Media {
    QByteArray avcc;
    std::vector<EncodedPacket> video;
    QByteArray audio_config;
    std::vector<EncodedPacket> audio;
    std::vector<SensorSample> data;
};

Media encodeMedia(int frames, int width, int height) {
    Media media;
    QString error;
    H264TrackEncoder video;
    if (!video.open(width, height, kFps, 15, "ultrafast", 30, &error))
        qFatal("%s", qPrintable(error));
    for (int i = 0; i < frames; ++i) {
        AVFrame* frame = video.frame();
        av_frame_make_writable(frame);
        for (int y = 0; y < height; ++y)
            std::memset(frame->data[0] + y * frame->linesize[0], (y + i * 4) & 0xFF, std::size_t(width));
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < height / 2; ++y)
                std::memset(frame->data[p] + y * frame->linesize[p], 128, std::size_t(width / 2));
        if (!video.encode(i, media.video, &error))
            qFatal("%s", qPrintable(error));
    }
    if (!video.flush(media.video, &error))
        qFatal("%s", qPrintable(error));
    media.avcc = video.decoderConfiguration();

    AacTrackEncoder audio;
    if (!audio.open(&error) || !audio.encodeAll(frames * 1000 / kFps, {}, 3, media.audio, &error))
        qFatal("%s", qPrintable(error));
    media.audio_config = audio.audioSpecificConfig();

    const QDateTime utc(QDate(2026, 5, 4), QTime(10, 0, 0), Qt::UTC);
    for (std::uint32_t t = 0; t < std::uint32_t(frames * 1000 / kFps); t += 100) {
        if (t % 1000 == 0)
            media.data.push_back({t, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                                         utc.addMSecs(t), 'A', 46.0 + t * 1e-6, 8.9, 30, 90))});
        media.data.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(t / 100), 64, 200)});
    }
    return media;
}

// Writes the media interleaved by time, as an exporter does.
bool writeMedia(Mp4StreamWriter& out, const Media& m, int width, int height, QString* error) {
    const int v = out.addTrack(
        {Mp4TrackKind::Video, Mp4SampleEntry::avc1(width, height, m.avcc), kVideoTimescale, width, height});
    const int a = out.addTrack({Mp4TrackKind::Audio,
                                Mp4SampleEntry::mp4a(AacTrackEncoder::kSampleRate, 1, m.audio_config, 48000),
                                std::uint32_t(AacTrackEncoder::kSampleRate)});
    const int d = out.addTrack({Mp4TrackKind::Data, Mp4SampleEntry::gsdt(), 1000});
    std::size_t vi = 0, ai = 0, di = 0;
    while (vi < m.video.size() || ai < m.audio.size() || di < m.data.size()) {
        const double vt = vi < m.video.size() ? double(vi) / kFps : 1e9;
        const double at = ai < m.audio.size() ? double(ai) * 1024 / AacTrackEncoder::kSampleRate : 1e9;
        const double dt = di < m.data.size() ? m.data[di].time_ms / 1000.0 : 1e9;
        bool ok = true;
        if (vt <= at && vt <= dt) {
            const EncodedPacket& p = m.video[vi];
            ok = out.writeSample(v,
                                 {p.data, std::int64_t(vi) * kFrameTicks, 0, kFrameTicks,
                                  p.keyframe ? Mp4Keyframe::Yes : Mp4Keyframe::No},
                                 error);
            ++vi;
        } else if (at <= dt) {
            ok = out.writeSample(a, {m.audio[ai].data, std::int64_t(ai) * 1024, 0, 1024, Mp4Keyframe::Yes},
                                 error);
            ++ai;
        } else {
            const std::uint32_t next =
                di + 1 < m.data.size() ? m.data[di + 1].time_ms : m.data[di].time_ms + 100;
            ok = out.writeSample(d, {m.data[di].bytes, m.data[di].time_ms, 0, next - m.data[di].time_ms},
                                 error);
            ++di;
        }
        if (!ok)
            return false;
    }
    return true;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool haveFfprobe() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// The file size limit of this process, lowered for one test so writes fail past it as
// on a full disk (EFBIG instead of ENOSPC: the same failed write).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_old;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_old_handler);
    }

private:
    rlimit m_old{};
    void (*m_old_handler)(int) = nullptr;
};

} // namespace

class TestMp4StreamWriter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    Media m_media;

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        quietMediaLibraryLog();
        m_media = encodeMedia(60, 320, 240);
        QCOMPARE(m_media.video.size(), std::size_t(60));
    }

    // ffprobe reads every stream with its length and frame count, ffmpeg decodes video and
    // sound without a complaint, and our own reader finds the data track's samples as written.
    void writtenFileReadsBack() {
        const QString folder = m_dir.filePath(QStringLiteral("reads_back"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/clip.mp4");
        Mp4StreamWriter out;
        QString error;
        QVERIFY2(out.open(path, &error), qPrintable(error));
        QVERIFY2(writeMedia(out, m_media, 320, 240, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(path)); // only the temporary file exists before finish()
        QCOMPARE(filesIn(folder).size(), 1);
        const std::uint64_t media_bytes = out.bytesWritten();
        QVERIFY2(out.finish(&error), qPrintable(error));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("clip.mp4")});
        QVERIFY(std::uint64_t(QFileInfo(path).size()) > media_bytes);

        SampleStore store;
        const SensorTrackReadResult r = SensorTrackReader::read(path, RecordingFileMode::TwoFile, store);
        QCOMPARE(r.status, SensorTrackStatus::Read);
        QCOMPARE(r.video_tracks, 1);
        QCOMPARE(r.sample_count, std::uint32_t(m_media.data.size()));
        // The sound runs a little longer than the pictures: the encoder's last frame is whole.
        const std::uint64_t sound_ms = m_media.audio.size() * 1024 * 1000 / AacTrackEncoder::kSampleRate;
        QCOMPARE(r.movie_duration_ms, std::max<std::uint64_t>(2000, sound_ms));
        for (std::uint32_t i = 0; i < r.sample_count; ++i) {
            const SensorSample& s = m_media.data[i];
            QCOMPARE(store.slot(i).time_ms, s.time_ms);
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(store.slot(i).data.data()), s.bytes.size()),
                     s.bytes);
        }

        if (!haveFfprobe())
            QSKIP("ffprobe/ffmpeg are not installed");
        const ProcessOutput probe =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type,codec_name,width,height,nb_frames,duration"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
        QCOMPARE(probe.exit_code, 0);
        QCOMPARE(probe.err, QByteArray());
        const QList<QByteArray> lines = probe.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QByteArray("h264,video,320,240,2.000000,60"));
        QVERIFY2(lines[1].startsWith("aac,audio,"), lines[1].constData());
        QVERIFY2(lines[2].startsWith(",data,") || lines[2].startsWith("none,data,") ||
                     lines[2].contains(",data,"),
                 lines[2].constData());
        QVERIFY2(lines[2].endsWith(QByteArray::number(qsizetype(m_media.data.size()))), lines[2].constData());

        // Keyframes every 15 frames: the sync sample table marks exactly those.
        const ProcessOutput keys =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts,flags"),
                 QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
        QCOMPARE(keys.exit_code, 0);
        QStringList keyframes;
        const QList<QByteArray> packets = keys.out.trimmed().split('\n');
        QCOMPARE(packets.size(), 60);
        for (const QByteArray& line : packets)
            if (line.split(',').value(1).startsWith('K'))
                keyframes << QString::fromLatin1(line.split(',').value(0));
        QCOMPARE(keyframes, (QStringList{"0", "45000", "90000", "135000"}));

        const ProcessOutput decoded =
            run(QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                 QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("0:a"),
                 QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QCOMPARE(decoded.exit_code, 0);
        QCOMPARE(decoded.err, QByteArray());
    }

    // Frames shown later than decoded (composition offsets, the first decoded before 0)
    // get a composition table and an edit list, so presentation starts at the first shown
    // frame at 0. A data track given its first sample later starts at 0 all the same: the
    // recorder's readers read no edit list.
    void compositionOffsetsAndLateStart() {
        if (!haveFfprobe())
            QSKIP("ffprobe/ffmpeg are not installed");
        const QString path = m_dir.filePath(QStringLiteral("offsets.mp4"));
        Mp4StreamWriter out;
        QString error;
        QVERIFY2(out.open(path, &error), qPrintable(error));
        const int v = out.addTrack(
            {Mp4TrackKind::Video, Mp4SampleEntry::avc1(320, 240, m_media.avcc), kVideoTimescale, 320, 240});
        const int d = out.addTrack({Mp4TrackKind::Data, Mp4SampleEntry::gsdt(), 1000});
        for (std::size_t i = 0; i < 30; ++i) {
            const EncodedPacket& p = m_media.video[i];
            QVERIFY2(
                out.writeSample(v,
                                {p.data, (std::int64_t(i) - 2) * kFrameTicks, std::int32_t(2 * kFrameTicks),
                                 kFrameTicks, p.keyframe ? Mp4Keyframe::Yes : Mp4Keyframe::No},
                                &error),
                qPrintable(error));
            if (i == 15)
                QVERIFY2(out.writeSample(d, {m_media.data[1].bytes, 500, 0, 500}, &error), qPrintable(error));
        }
        QVERIFY2(out.finish(&error), qPrintable(error));
        const ProcessOutput probe =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type,start_time,duration,nb_frames"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
        QCOMPARE(probe.exit_code, 0);
        QCOMPARE(probe.err, QByteArray());
        const QList<QByteArray> lines = probe.out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QByteArray("video,0.000000,1.000000,30"));
        QVERIFY2(lines[1].startsWith("data,0.000000,") && lines[1].endsWith(",1"), lines[1].constData());
        const ProcessOutput first =
            run(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                 QStringLiteral("v"), QStringLiteral("-show_entries"), QStringLiteral("packet=pts,dts"),
                 QStringLiteral("-read_intervals"), QStringLiteral("%+#2"), QStringLiteral("-of"),
                 QStringLiteral("csv=p=0"), path});
        QCOMPARE(first.out.trimmed().split('\n').value(0), QByteArray("0,-6000"));
    }

    // A write that fails part-way (the file may grow no further, as on a full disk)
    // fails the file: the message names it and says why, no temporary file is left, and
    // the earlier file under that name stays byte for byte.
    void failedWriteKeepsTheOldFile() {
        const QString folder = m_dir.filePath(QStringLiteral("failing"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/clip.mp4");
        const QByteArray old_contents("the clip exported yesterday");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(old_contents);
        }
        QString error;
        bool ok = true;
        {
            // Half of what the whole file takes (see writtenFileReadsBack).
            const FileSizeLimit limit(rlim_t(QFileInfo(m_dir.filePath("reads_back/clip.mp4")).size() / 2));
            Mp4StreamWriter out;
            QVERIFY2(out.open(path, &error), qPrintable(error));
            ok = writeMedia(out, m_media, 320, 240, &error) && out.finish(&error);
        }
        QVERIFY(!ok);
        QVERIFY2(error.startsWith(QStringLiteral("Cannot write %1: ").arg(path)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("large")) || error.contains(QStringLiteral("full")),
                 qPrintable(error));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("clip.mp4")});
        QCOMPARE(readAll(path), old_contents);
    }

    // A finished file replaces the earlier one in one step.
    void finishedFileReplacesTheOldOne() {
        const QString folder = m_dir.filePath(QStringLiteral("replacing"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/clip.mp4");
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        Mp4StreamWriter out;
        QString error;
        QVERIFY2(out.open(path, &error), qPrintable(error));
        QVERIFY2(writeMedia(out, m_media, 320, 240, &error), qPrintable(error));
        QVERIFY2(out.complete(&error), qPrintable(error));
        QCOMPARE(readAll(path), QByteArray("old")); // complete, not yet in place
        QCOMPARE(filesIn(folder).size(), 2);
        QVERIFY2(out.commit(&error), qPrintable(error));
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("clip.mp4")});
        QCOMPARE(readAll(path).mid(4, 4), QByteArray("ftyp"));
    }

    // A writer given up (a cancelled export), by abandon() or by its end, leaves nothing.
    void abandonedWriterLeavesNothing_data() {
        QTest::addColumn<bool>("call_abandon");
        QTest::addColumn<bool>("complete_first");
        QTest::newRow("abandon()") << true << false;
        QTest::newRow("destructor") << false << false;
        QTest::newRow("complete(), then the destructor") << false << true;
    }
    void abandonedWriterLeavesNothing() {
        QFETCH(bool, call_abandon);
        QFETCH(bool, complete_first);
        const QString folder =
            m_dir.filePath(QStringLiteral("abandoned_%1_%2").arg(call_abandon).arg(complete_first));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/clip.mp4");
        {
            Mp4StreamWriter out;
            QString error;
            QVERIFY2(out.open(path, &error), qPrintable(error));
            const int v = out.addTrack({Mp4TrackKind::Video, Mp4SampleEntry::avc1(320, 240, m_media.avcc),
                                        kVideoTimescale, 320, 240});
            QVERIFY(out.writeSample(v, {m_media.video[0].data, 0, 0, kFrameTicks, Mp4Keyframe::Yes}, &error));
            QCOMPARE(filesIn(folder).size(), 1);
            QVERIFY(filesIn(folder).first().endsWith(QStringLiteral(".part")));
            if (complete_first) {
                QVERIFY2(out.complete(&error), qPrintable(error));
                QCOMPARE(filesIn(folder).size(), 1);
                QVERIFY(!QFileInfo::exists(path));
            }
            if (call_abandon) {
                out.abandon();
                QCOMPARE(filesIn(folder), QStringList());
                QVERIFY(!out.finish(&error));
            }
        }
        QCOMPARE(filesIn(folder), QStringList());
    }

    void openFailsWithAReason_data() {
        QTest::addColumn<QString>("relative_path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing folder") << "no/such/folder/clip.mp4"
                                        << "its folder does not exist";
        QTest::newRow("a folder") << "."
                                  << "it is a folder";
    }
    void openFailsWithAReason() {
        QFETCH(QString, relative_path);
        QFETCH(QString, reason);
        const QString path = m_dir.filePath(relative_path);
        Mp4StreamWriter out;
        QString error;
        QVERIFY(!out.open(path, &error));
        QCOMPARE(error, QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason));
    }

    // A source file's entries come out whole, as stored, for a stream to be copied.
    void copiesSampleEntriesFromAFile() {
        RecordingOptions o;
        o.video_tracks = {{320, 240, QStringLiteral("FRONT"), CameraFacing::Forward},
                          {176, 144, QStringLiteral("REAR"), CameraFacing::Backward}};
        o.audio = AudioTrack::Present;
        o.duration_ms = 500;
        o.sensor_samples = {{0, SensorSampleEncoder::gSensor(1, 2, 3)}};
        const QString path = m_dir.filePath(QStringLiteral("source.mp4"));
        QString error;
        QVERIFY2(RecordingWriter::writeFile(path, o, &error), qPrintable(error));
        const QByteArray file = readAll(path);

        const QByteArray rear = Mp4SampleEntry::copyFromFile(path, Mp4TrackKind::Video, 1, &error);
        QCOMPARE(rear.mid(4, 4), QByteArray("avc1"));
        QCOMPARE(int(quint8(rear[32])) << 8 | quint8(rear[33]), 176); // width
        QCOMPARE(int(quint8(rear[34])) << 8 | quint8(rear[35]), 144);
        QVERIFY(file.contains(rear)); // as stored
        const QByteArray sound = Mp4SampleEntry::copyFromFile(path, Mp4TrackKind::Audio, 0, &error);
        QCOMPARE(sound.mid(4, 4), QByteArray("mp4a"));
        QVERIFY(file.contains(sound));
        QCOMPARE(Mp4SampleEntry::copyFromFile(path, Mp4TrackKind::Data, 0, &error), Mp4SampleEntry::gsdt());

        QVERIFY(Mp4SampleEntry::copyFromFile(path, Mp4TrackKind::Video, 2, &error).isEmpty());
        QCOMPARE(error, QStringLiteral("%1 has no third video track").arg(path));
        QVERIFY(Mp4SampleEntry::copyFromFile(m_dir.filePath("none.mp4"), Mp4TrackKind::Video, 0, &error)
                    .isEmpty());
        QCOMPARE(error, QStringLiteral("cannot read %1: no such file").arg(m_dir.filePath("none.mp4")));
    }
};

QTEST_GUILESS_MAIN(TestMp4StreamWriter)
#include "tst_mp4_stream_writer.moc"
