/*
 * Tests ClipExporter::exportClip at Fast quality, which copies each view's streams into its own
 * file from the keyframe before the start mark instead of re-encoding them. initTestCase writes
 * one 10 s front and rear recording with sound; each test exports into a fresh folder under m_dir
 * and checks the written files, the result's notes or error text, the data track through
 * dataTrackSamples, and stream facts through the ffprobe and ffmpeg programs. Checks that need
 * those programs are skipped when they are not found on the path. The damaged-source, cancel and
 * refusal cases check that the folder holds nothing written afterwards.
 */
#include "export/ClipExporter.h"
#include "export/ClipTelemetry.h"

#include "DataTrackSamples.h"
#include "RecordingFixtures.h"

#include "core/recording/DemoDrive.h"
#include "core/recording/MediaLibraryLog.h"
#include "core/sensor/SensorTrackReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

#include <sys/stat.h>

using namespace trevano;
using namespace trevano::test;

namespace {

// The recordings' start time; the trip test's second part starts 4 s after it.
const QDateTime kStart(QDate(2026, 5, 4), QTime(9, 30, 0));

// The fields one ffprobe line gives for a stream; -1 marks a value ffprobe did not report.
struct StreamFacts {
    QString type;
    QString codec;
    int width = 0;
    int height = 0;
    double start_s = -1;
    double duration_s = -1;
    int frames = -1;
};

// What ffprobe says of each stream of a file.
QList<StreamFacts> probe(const QString& path) {
    // With csv=p=0:nk=0 each stream is one line of comma-separated key=value fields, so the parser
    // matches by key and does not rely on the fields' order.
    QProcess p;
    p.start(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
             QStringLiteral("stream=codec_type,codec_name,width,height,start_time,duration,nb_frames"),
             QStringLiteral("-of"), QStringLiteral("csv=p=0:nk=0"), path});
    // Waits up to 60 s; if ffprobe could not run, the output is empty and the list comes back
    // empty.
    p.waitForFinished(60000);
    QList<StreamFacts> streams;
    for (const QByteArray& line : p.readAllStandardOutput().trimmed().split('\n')) {
        StreamFacts s;
        for (const QByteArray& field : line.split(',')) {
            const QByteArray key = field.left(field.indexOf('='));
            const QByteArray value = field.mid(field.indexOf('=') + 1);
            if (key == "codec_type")
                s.type = QString::fromLatin1(value);
            else if (key == "codec_name")
                s.codec = QString::fromLatin1(value);
            else if (key == "width")
                s.width = value.toInt();
            else if (key == "height")
                s.height = value.toInt();
            else if (key == "start_time")
                s.start_s = value.toDouble();
            else if (key == "duration")
                s.duration_s = value.toDouble();
            else if (key == "nb_frames")
                s.frames = value.toInt();
        }
        // Lines without a codec type, such as the empty line of no output, are dropped.
        if (!s.type.isEmpty())
            streams << s;
    }
    return streams;
}

// True when an ffprobe executable is found on the path.
bool haveFfprobe() {
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty();
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Both views, one 10000 ms part each, at Fast quality with one file per view, which is what most
// tests here need.
ClipRequest pairRequest(const RecordingFiles& files, std::uint32_t from_ms, std::uint32_t to_ms,
                        const QString& output) {
    ClipRequest request;
    request.views = {{QStringLiteral("front"), {{files.front_path, 10000}}},
                     {QStringLiteral("rear"), {{files.rear_path, 10000}}}};
    request.quality = ClipQuality::Fast;
    request.layout = ClipLayout::EachView;
    request.from_ms = from_ms;
    request.to_ms = to_ms;
    request.output_path = output;
    return request;
}

} // namespace

class TestFastClipExport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    RecordingFiles m_pair; // 10 s, keyframes every second, sound in the front file
    QString m_source_folder;

    // Makes the folder under m_dir if needed and returns its path; a folder that already exists is
    // reused as it is.
    QString freshFolder(const QString& name) {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Keeps the media library's log out of the test output.
        quietMediaLibraryLog();
        m_source_folder = freshFolder(QStringLiteral("card"));
        RecordingRequest request = smallRecording(QStringLiteral("rec"), kStart, 10);
        request.audio = AudioTrack::Present;
        m_pair = RecordingWriter::writeRecording(m_source_folder, request);
        QVERIFY2(m_pair.ok(), qPrintable(m_pair.error));
    }

    // Each view becomes its own file from the keyframe before the start mark to the end
    // mark; the front file keeps its sound and the data samples of that range, their times
    // from the clip's start.
    void copiesEachViewFromTheKeyframeBeforeTheMark() {
        // Cuts 2500 to 7200 ms; with keyframes each second the copy begins at the keyframe at 2000
        // ms.
        const QString folder = freshFolder(QStringLiteral("pair"));
        std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(
            pairRequest(m_pair, 2500, 7200, folder + QStringLiteral("/clip.mp4")),
            [&](std::uint32_t done, std::uint32_t total) { reports.emplace_back(done, total); }, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        const QString front = folder + QStringLiteral("/clip_front.mp4");
        const QString rear = folder + QStringLiteral("/clip_rear.mp4");
        // Written files list the views first, then the GPX and CSV; filesIn sorts by name instead.
        QCOMPARE(result.written_files, (QStringList{front, rear, folder + QStringLiteral("/clip.gpx"),
                                                    folder + QStringLiteral("/clip.csv")}));
        QCOMPARE(filesIn(folder), (QStringList{"clip.csv", "clip.gpx", "clip_front.mp4", "clip_rear.mp4"}));
        // The one note is the 2500 − 2000 = 500 ms the copy starts before the mark.
        QCOMPARE(result.notes.size(), 1); // the clip begins 500 ms early
        QVERIFY2(result.notes.first().contains(QStringLiteral("500 ms")), qPrintable(result.notes.first()));

        // The data track: the source's samples of 2.0 s .. 7.2 s, byte for byte, 2 s earlier.
        const std::vector<SensorSample> expected =
            test::samplesInRange(test::dataTrackSamples(m_pair.front_path), 2000, 7200);
        const std::vector<SensorSample> got = test::dataTrackSamples(front);
        // 5.2 s of the recording holds over 40 samples, so the comparison covers many of them.
        QVERIFY(expected.size() > 40);
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].time_ms, expected[i].time_ms);
            QCOMPARE(got[i].bytes, expected[i].bytes);
        }
        QVERIFY(test::dataTrackSamples(rear).empty()); // the recorder keeps its data in the front file

        // Progress: from 0 to the whole, rising, often enough (two views of 5.2 s).
        QVERIFY(!reports.empty());
        QCOMPARE(reports.front().first, 0u);
        QCOMPARE(reports.back().first, reports.back().second);
        // Each view adds its 5200 ms (2000 to 7200) to the total, so two views give 10400.
        QCOMPARE(reports.back().second, 2u * 5200u);
        for (std::size_t i = 1; i < reports.size(); ++i) {
            QVERIFY(reports[i].first >= reports[i - 1].first);
            // Counted in milliseconds, a gap above 400 would mean a report too few.
            QVERIFY2(reports[i].first - reports[i - 1].first <= 400, "a report at least every 400 ms");
        }

        if (!haveFfprobe())
            QSKIP("ffprobe is not installed");
        const QList<StreamFacts> front_streams = probe(front);
        // Four streams: pictures, sound, then the two data tracks.
        QCOMPARE(front_streams.size(), 4); // the data track and the motion track after it
        QCOMPARE(front_streams[0].type, QStringLiteral("video"));
        QCOMPARE(front_streams[0].width, 320);
        // 156 pictures is 5.2 s at 30 frames a second.
        QCOMPARE(front_streams[0].frames, 156); // 5.2 s at 30 fps
        // The copied times are moved so the clip starts at 0, not at 2 s.
        QCOMPARE(front_streams[0].start_s, 0.0);
        QCOMPARE(front_streams[0].duration_s, 5.2);
        QCOMPARE(front_streams[1].type, QStringLiteral("audio"));
        // Sound is allowed 60 ms either way, as its packets do not end exactly at the mark.
        QVERIFY2(qAbs(front_streams[1].duration_s - 5.2) < 0.06,
                 qPrintable(QString::number(front_streams[1].duration_s)));
        QCOMPARE(front_streams[2].type, QStringLiteral("data"));
        QCOMPARE(front_streams[3].type, QStringLiteral("data"));
        const QList<StreamFacts> rear_streams = probe(rear);
        QCOMPARE(rear_streams.size(), 1); // the rear file has no sound of its own
        // The rear view is 192 wide against the front's 320, proving the rear file holds the rear
        // pictures.
        QCOMPARE(rear_streams[0].width, 192);
        QCOMPARE(rear_streams[0].frames, 156);

        // A full decode into ffmpeg's null output: with only errors shown, an exit code of 0 and
        // nothing on stderr mean every copied picture decodes.
        QProcess decode;
        decode.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), front,
                      QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        QCOMPARE(decode.readAllStandardError(), QByteArray());
    }

    // A trip's files play one after another: the copy runs from the first file into the
    // next with its times continued, and so does the data track.
    void continuesAcrossTheFilesOfATrip() {
        // Two 4 s recordings, the second starting where the first ends.
        const QString card = freshFolder(QStringLiteral("trip_card"));
        const RecordingFiles first = writeSmallRecording(card, QStringLiteral("rec"), kStart, 4);
        const RecordingFiles second = writeSmallRecording(card, QStringLiteral("rec"), kStart.addSecs(4), 4);
        QVERIFY(first.ok() && second.ok());
        const QString folder = freshFolder(QStringLiteral("trip"));
        ClipRequest request;
        // 3000 to 6000 ms takes the last second of the first part and the first two of the second.
        request.views = {{QStringLiteral("front"), {{first.front_path, 4000}, {second.front_path, 4000}}}};
        request.quality = ClipQuality::Fast;
        request.layout = ClipLayout::EachView;
        request.from_ms = 3000;
        request.to_ms = 6000;
        request.sound = ClipSound::Off;
        request.output_path = folder + QStringLiteral("/trip.mp4");
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        QVERIFY(result.notes.isEmpty()); // 3 s is a keyframe
        const QString clip = folder + QStringLiteral("/trip_front.mp4");

        std::vector<SensorSample> expected =
            test::samplesInRange(test::dataTrackSamples(first.front_path), 3000, 6000);
        // The second part's samples of the same range, with 4000, the first part's length, as
        // where that part begins in the trip.
        const std::vector<SensorSample> later =
            test::samplesInRange(test::dataTrackSamples(second.front_path), 3000, 6000, 4000);
        expected.insert(expected.end(), later.begin(), later.end());
        const std::vector<SensorSample> got = test::dataTrackSamples(clip);
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].time_ms, expected[i].time_ms);
            QCOMPARE(got[i].bytes, expected[i].bytes);
        }
        if (!haveFfprobe())
            QSKIP("ffprobe is not installed");
        const QList<StreamFacts> streams = probe(clip);
        QCOMPARE(streams.size(), 3); // no sound asked: pictures, data and motion
        // 90 pictures is 3 s at 30 frames a second.
        QCOMPARE(streams[0].frames, 90);
        QCOMPARE(streams[0].duration_s, 3.0);
    }

    // The second video track of a single file is a view of its own.
    void copiesTheSecondTrackOfASingleFile() {
        // A single-file recording, whose rear view is the file's second video track.
        const QString card = freshFolder(QStringLiteral("single_card"));
        const RecordingFiles single =
            writeSmallRecording(card, QStringLiteral("evt"), kStart, 3, RecordingLayout::SingleFile);
        QVERIFY(single.ok());
        const QString folder = freshFolder(QStringLiteral("single"));
        ClipRequest request;
        // The last field of each view picks the track: 0 for the front, 1 for the rear, from the
        // same file.
        request.views = {{QStringLiteral("front"), {{single.front_path, 3000}}, 0},
                         {QStringLiteral("rear"), {{single.front_path, 3000}}, 1}};
        request.quality = ClipQuality::Fast;
        request.layout = ClipLayout::EachView;
        request.from_ms = 1000;
        request.to_ms = 2000;
        request.output_path = folder + QStringLiteral("/s.mp4");
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        if (!haveFfprobe())
            QSKIP("ffprobe is not installed");
        QCOMPARE(probe(folder + QStringLiteral("/s_front.mp4")).value(0).width, 320);
        QCOMPARE(probe(folder + QStringLiteral("/s_rear.mp4")).value(0).width, 192);
        // 30 pictures is the 1000 ms range.
        QCOMPARE(probe(folder + QStringLiteral("/s_rear.mp4")).value(0).frames, 30);
    }

    // Other cameras' streams copy as well: HEVC (its 'hvc1' entry copied), and H.264 with
    // B-frames, whose pictures decoded before the keyframe's time or shown after the end
    // mark stay in the file unshown. Sources made by ffmpeg's own encoders.
    void copiesHevcAndReorderedPictures_data() {
        QTest::addColumn<QStringList>("encoder");
        QTest::addColumn<QString>("codec");
        // keyint 30 at 30 frames a second puts a keyframe each second.
        QTest::newRow("HEVC, open GOP")
            << QStringList{"-c:v", "libx265",      "-tag:v",
                           "hvc1", "-x265-params", "keyint=30:min-keyint=30:log-level=error"}
            << "hevc";
        // Two B-frames, a 30-picture GOP and no scene-cut keyframes, so keyframes fall exactly
        // each second here too.
        QTest::newRow("H.264 with B-frames")
            << QStringList{"-c:v",        "libx264", "-bf",           "2", "-g", "30",
                           "-keyint_min", "30",      "-sc_threshold", "0"}
            << "h264";
    }
    void copiesHevcAndReorderedPictures() {
        QFETCH(QStringList, encoder);
        QFETCH(QString, codec);
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() || !haveFfprobe())
            QSKIP("ffmpeg is not installed");
        const QString folder = freshFolder(QStringLiteral("reordered_") + codec);
        const QString source = folder + QStringLiteral("/source.mp4");
        QProcess make;
        // 4 s of a 320x240 test pattern at 30 frames a second with a sine tone as AAC, encoded
        // with the row's arguments.
        make.start(QStringLiteral("ffmpeg"),
                   QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-f",
                               "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "4"} +
                       encoder + QStringList{"-c:a", "aac", "-shortest", source});
        QVERIFY(make.waitForFinished(120000));
        // The row is skipped when this ffmpeg lacks the encoder.
        if (make.exitCode() != 0)
            QSKIP(qPrintable(QStringLiteral("ffmpeg cannot encode %1 here: %2")
                                 .arg(codec, QString::fromUtf8(make.readAllStandardError()))));
        ClipRequest request;
        request.views = {{QStringLiteral("front"), {{source, 0}}}}; // its length from its header
        request.quality = ClipQuality::Fast;
        request.layout = ClipLayout::EachView;
        // The keyframe before 1500 ms is at 1000 ms, so the copy covers 1000 to 3000 ms, 2 s.
        request.from_ms = 1500;
        request.to_ms = 3000;
        request.output_path = folder + QStringLiteral("/clip.mp4");
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        const QString clip = folder + QStringLiteral("/clip_front.mp4");
        const QList<StreamFacts> streams = probe(clip);
        QCOMPARE(streams.size(), 2);
        QCOMPARE(streams[0].codec, codec);
        QCOMPARE(streams[0].start_s, 0.0);
        QCOMPARE(streams[0].duration_s, 2.0); // from the keyframe at 1 s to the end mark
        QCOMPARE(streams[1].codec, QStringLiteral("aac"));
        QCOMPARE(streams[1].duration_s, 2.0);

        // Decoded: exactly the 60 pictures of 1 s to 3 s, from 0, without a complaint.
        QProcess frames;
        // Lists the presentation time of each decoded picture of the video stream.
        frames.start(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "v", "-show_entries",
                                                 "frame=pts_time", "-of", "csv=p=0", clip});
        QVERIFY(frames.waitForFinished(60000));
        QCOMPARE(frames.readAllStandardError(), QByteArray());
        QStringList times;
        for (const QByteArray& line : frames.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                times << QString::fromLatin1(line.trimmed()).remove(QLatin1Char(','));
        // 60 pictures is 2 s at 30 frames a second, and the last is shown at 59 / 30 = 1.966667 s.
        QCOMPARE(times.size(), 60);
        QCOMPARE(times.first(), QStringLiteral("0.000000"));
        QCOMPARE(times.last(), QStringLiteral("1.966667"));
    }

    // Names with a colon, spaces, a hash and letters beyond ASCII, read and written.
    void oddNames() {
        const QString folder = freshFolder(QStringLiteral("odd names"));
        // A copy of the front file under the odd name, read as the source.
        const QString source = folder + QStringLiteral("/drive: näme #1.mp4");
        QVERIFY(QFile::copy(m_pair.front_path, source));
        ClipRequest request;
        request.views = {{QStringLiteral("front"), {{source, 10000}}}};
        request.quality = ClipQuality::Fast;
        request.layout = ClipLayout::EachView;
        request.from_ms = 1000;
        request.to_ms = 2000;
        request.output_path = folder + QStringLiteral("/clip: ü #2.mp4");
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        // The view's name goes between the output's stem and .mp4, the colon, space and hash kept.
        QCOMPARE(result.written_files.value(0), folder + QStringLiteral("/clip: ü #2_front.mp4"));
        // The sample count matches the source's samples of 1000 to 2000 ms.
        QCOMPARE(test::dataTrackSamples(result.written_files.value(0)).size(),
                 test::samplesInRange(test::dataTrackSamples(m_pair.front_path), 1000, 2000).size());
    }

    // Damaged, empty and hostile sources fail with the file's name and the reason, write
    // nothing and never hang (a pipe is not opened for reading at all).
    void damagedSourcesFail_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        // An empty reason means only the "Cannot read" prefix is checked.
        QTest::newRow("empty") << "empty"
                               << "the file is empty";
        QTest::newRow("cut in half") << "half"
                                     << "";
        QTest::newRow("not a recording") << "garbage"
                                         << "";
        QTest::newRow("a pipe") << "fifo"
                                << "it is not a regular file";
    }
    void damagedSourcesFail() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        const QString folder = freshFolder(QStringLiteral("damaged_") + kind);
        const QString source = folder + QStringLiteral("/source_") + kind + QStringLiteral(".mp4");
        QFile original(m_pair.front_path);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        if (kind == QLatin1String("fifo")) {
            // A FIFO with no writer: opening it for reading would block, so the exporter has to
            // refuse it before opening.
            QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
        } else {
            QFile out(source);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Half the front file's bytes, or 4096 bytes of one letter; the empty row writes
            // nothing.
            if (kind == QLatin1String("half"))
                out.write(bytes.left(bytes.size() / 2));
            else if (kind == QLatin1String("garbage"))
                out.write(QByteArray(4096, 'x'));
        }
        ClipRequest request;
        request.views = {{QStringLiteral("front"), {{source, 10000}}}};
        request.quality = ClipQuality::Fast;
        request.layout = ClipLayout::EachView;
        request.from_ms = 1000;
        request.to_ms = 2000;
        request.output_path = folder + QStringLiteral("/clip.mp4");
        ClipCancelFlag cancel{false};
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QCOMPARE(result.status, ClipExportStatus::Failed);
        QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read %1: ").arg(source)),
                 qPrintable(result.error));
        if (!reason.isEmpty())
            QVERIFY2(result.error.endsWith(reason), qPrintable(result.error));
        // Only the source file is left in the folder.
        QCOMPARE(filesIn(folder), QStringList{QFileInfo(source).fileName()});
    }

    // A cancel leaves nothing behind, however far the export had come.
    void cancelLeavesNothing_data() {
        QTest::addColumn<int>("cancel_at_report");
        QTest::newRow("at once") << 0;
        QTest::newRow("in the second view") << 20;
    }
    void cancelLeavesNothing() {
        QFETCH(int, cancel_at_report);
        const QString folder = freshFolder(QStringLiteral("cancel_%1").arg(cancel_at_report));
        ClipCancelFlag cancel{false};
        int reports = 0;
        const ClipExportResult result = ClipExporter::exportClip(
            pairRequest(m_pair, 0, 10000, folder + QStringLiteral("/clip.mp4")),
            [&](std::uint32_t, std::uint32_t) {
                // Post-increment, so row 0 cancels on the first report and row 20 on the
                // twenty-first.
                if (reports++ == cancel_at_report)
                    cancel = true;
            },
            cancel);
        QCOMPARE(result.status, ClipExportStatus::Cancelled);
        QVERIFY(result.written_files.isEmpty());
        QCOMPARE(filesIn(folder), QStringList());
    }

    // Requests that cannot be exported say why and write nothing.
    void refusesWithAReason_data() {
        QTest::addColumn<std::uint32_t>("from_ms");
        QTest::addColumn<std::uint32_t>("to_ms");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("message");
        // A 10 s recording ends at 0:10, so a start mark there lies past it.
        QTest::newRow("start past the end")
            << 10000u << 12000u << "refused/clip.mp4"
            << "The start mark (0:10) lies past the end of the recording (0:10).";
        QTest::newRow("no such folder")
            << 1000u << 2000u << "refused/missing/clip.mp4"
            << "Cannot write %1/refused/missing/clip.mp4: its folder does not exist";
        // Equal marks make an empty range, which is refused.
        QTest::newRow("empty range") << 2000u << 2000u << "refused/clip.mp4"
                                     << "The end mark must come after the start mark.";
    }
    void refusesWithAReason() {
        QFETCH(std::uint32_t, from_ms);
        QFETCH(std::uint32_t, to_ms);
        QFETCH(QString, output);
        QFETCH(QString, message);
        const QString folder = freshFolder(QStringLiteral("refused"));
        ClipCancelFlag cancel{false};
        const ClipExportResult result =
            ClipExporter::exportClip(pairRequest(m_pair, from_ms, to_ms, m_dir.filePath(output)), {}, cancel);
        QCOMPARE(result.status, ClipExportStatus::Failed);
        // Only messages holding %1 get the path filled in.
        QCOMPARE(result.error, message.contains(QStringLiteral("%1")) ? message.arg(m_dir.path()) : message);
        QCOMPARE(filesIn(folder), QStringList());
    }

    void refusesMissingAndOddSources() {
        const QString folder = freshFolder(QStringLiteral("odd"));
        ClipCancelFlag cancel{false};
        ClipRequest request = pairRequest(m_pair, 0, 1000, folder + QStringLiteral("/clip.mp4"));
        // The rear view's only part is replaced with a file that does not exist.
        request.views[1].parts[0].path = m_source_folder + QStringLiteral("/gone_2.mp4");
        ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QCOMPARE(result.status, ClipExportStatus::Failed);
        QVERIFY2(result.error.startsWith(QStringLiteral("Cannot read %1/gone_2.mp4: ").arg(m_source_folder)),
                 qPrintable(result.error));

        // Writing over the recording's own file is refused: view "1" of "rec_..." is "rec_..._1.mp4".
        const QString stem = QFileInfo(m_pair.front_path).completeBaseName().chopped(2);
        request.views = {{QStringLiteral("1"), {{m_pair.front_path, 10000}}}};
        request.output_path = m_source_folder + QStringLiteral("/") + stem + QStringLiteral(".mp4");
        result = ClipExporter::exportClip(request, {}, cancel);
        QCOMPARE(result.status, ClipExportStatus::Failed);
        QVERIFY2(result.error.endsWith(QStringLiteral("it is one of the recording's own files")),
                 qPrintable(result.error));
    }

    // An end mark past the end is brought back to it, and the result says so.
    void endPastTheEndIsClamped() {
        const QString folder = freshFolder(QStringLiteral("clamped"));
        ClipCancelFlag cancel{false};
        // 9000 to 15000 ms of the 10 s recording, with the rear view dropped.
        ClipRequest request = pairRequest(m_pair, 9000, 15000, folder + QStringLiteral("/clip.mp4"));
        request.views.pop_back();
        const ClipExportResult result = ClipExporter::exportClip(request, {}, cancel);
        QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
        QCOMPARE(
            result.notes.value(0),
            QStringLiteral("The end mark (0:15) lay past the end of the recording: the clip ends at 0:10."));
        if (!haveFfprobe())
            QSKIP("ffprobe is not installed");
        // 30 pictures is the 9 s to 10 s that remain after the end mark is brought back.
        QCOMPARE(probe(folder + QStringLiteral("/clip_front.mp4")).value(0).frames, 30);
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestFastClipExport)
#include "tst_fast_clip_export.moc"
