/*
 * Tests ExactClipWriter, which re-encodes a time range of one or more camera views into new MP4
 * files, by writing fixture recordings once, exporting clips from them and reading the clips back.
 * initTestCase writes a 640x360 front recording with sound and a sensor track and a 320x240 rear
 * one, and keeps the front's samples and decoded pictures in members for later comparison. request
 * builds the shared two-view ClipRequest, and each test changes only the fields it needs before
 * calling ExactClipWriter::write or ClipExporter::exportClip. Results are checked with probe
 * (libavformat), with allPictures and nearestPicture to match clip pictures to source frames, and
 * with SensorTrackReader for the data track. The cancel and failure cases also check that the
 * output folder holds nothing new afterwards.
 */
#include "ExactClipFixtures.h"

#include "core/recording/SensorSampleEncoder.h"
#include "core/sensor/SampleStore.h"
#include "core/sensor/SensorTrackReader.h"
#include "export/ClipExporter.h"
#include "export/ClipPictureSource.h"
#include "export/ExactClipWriter.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace trevano;
using namespace trevano::test;

// QFETCH and addColumn can only carry types registered as metatypes, so these enums need declaring
// before the data rows use them.
Q_DECLARE_METATYPE(trevano::ClipLayout)
Q_DECLARE_METATYPE(trevano::ClipSound)
Q_DECLARE_METATYPE(trevano::ClipOverlay)

namespace {

// What a written clip holds, as FFmpeg reads it.
struct ClipProbe {
    // Set only once the file has opened and its stream info was found; when false, every other
    // field keeps its default.
    bool opened = false;
    QSize video_size;
    // Counts packets of the first video stream, which for the clips written here is one packet per
    // picture.
    int video_frames = 0;
    // The latest packet end (pts plus duration) in milliseconds, not a sum of packet durations.
    double video_duration_ms = 0;
    // True if any audio stream exists; when there are several, only the last one's packets are
    // timed.
    bool audio = false;
    double audio_duration_ms = 0;
    bool data = false;
};

// Opens the file, picks the streams by type, then reads every packet to count the pictures and
// find each track's end. If the file cannot be opened or has no readable stream info, the default
// probe with opened false comes back, so callers check opened first.
ClipProbe probe(const QString& path) {
    ClipProbe result;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return result;
    // The context was allocated by a successful open, so it must be closed here too.
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return result;
    }
    result.opened = true;
    int video = -1;
    int audio = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        // Only the first video stream is measured; a later one does not replace it.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = int(i);
            result.video_size = QSize(p->width, p->height);
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            audio = int(i);
            result.audio = true;
        } else if (p->codec_type == AVMEDIA_TYPE_DATA) {
            result.data = true;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        const AVStream* stream = format->streams[packet->stream_index];
        // Converted through the stream's time base: with a base of 1/1000, pts 1967 and duration
        // 33 give an end of 2000 ms.
        const double end_ms = double(packet->pts + packet->duration) * av_q2d(stream->time_base) * 1000.0;
        if (packet->stream_index == video) {
            ++result.video_frames;
            result.video_duration_ms = std::max(result.video_duration_ms, end_ms);
        } else if (packet->stream_index == audio) {
            result.audio_duration_ms = std::max(result.audio_duration_ms, end_ms);
        }
        // Unref before the next read lets one packet be reused for the whole file.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&format);
    return result;
}

// Lists every file, hidden and system ones included, sorted by name, so a leftover temporary file
// would show up in a comparison.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// QtTest runs the private slots in declaration order after initTestCase, and every test reads the
// fixtures it leaves in the members.
class TestExactClipWriter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layouts_data();
    void layouts();
    void theClipStartsWithThePictureAtTheStartMark_data();
    void theClipStartsWithThePictureAtTheStartMark();
    void theDataTrackHoldsTheRangeFromTheClipsStart();
    void theExporterWritesAnExactClipWithItsTelemetry();
    void aTripsPartsBecomeOneClip();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();
    void aPartGoneFailsWithItsNameAndLeavesNoFile();
    void anExistingFileIsLeftAsItWasOnFailure();

private:
    // Both views, each from one 4000 ms part on track 0, cut from 1000 to 3000 ms at Exact
    // quality.
    ClipRequest request(ClipLayout layout, const QString& output) const;
    // The source's data samples in [from_ms, to_ms) with times from from_ms.
    std::vector<SensorSample> dataSamples(std::uint32_t from_ms, std::uint32_t to_ms) const;

    // Holds the sources for the whole test case; the folder goes when the object is destroyed.
    QTemporaryDir m_dir;
    QString m_sources; // the recordings' folder
    QString m_front;   // 640x360, 4 s, sound and data
    QString m_rear;    // 320x240, 4 s
    // The front's samples in time order: a gSensor sample every 100 ms and a GPS sample every 1000
    // ms at the same time as a gSensor one.
    std::vector<SensorSample> m_samples;
    // The front's decoded pictures, where the index is the frame number at 30 frames a second.
    std::vector<QImage> m_front_pictures;
};

void TestExactClipWriter::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_sources = m_dir.filePath("sources");
    QVERIFY(QDir().mkpath(m_sources));
    m_front = m_sources + "/front.mp4";
    m_rear = m_sources + "/rear.mp4";
    RecordingOptions front =
        fastRoadOptions(640, 360, 4000, "FRONT", CameraFacing::Forward, AudioTrack::Present);
    // Forty steps, t from 0 to 3900, giving 40 gSensor and 4 GPS samples in all.
    for (std::uint32_t t = 0; t < 4000; t += 100) {
        // The first value grows by one each step, from 100 at t 0 to 139 at t 3900, so no two
        // gSensor samples have the same bytes.
        m_samples.push_back({t, SensorSampleEncoder::gSensor(std::uint8_t(100 + t / 100), 127, 140)});
        // A GPS sample each whole second, its clock time and latitude moving on so these too
        // differ byte for byte.
        if (t % 1000 == 0)
            m_samples.push_back(
                {t, SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                        QDateTime(QDate(2026, 5, 4), QTime(8, 20, 30 + int(t / 1000)), Qt::UTC), 'A',
                        47.1 + t * 1e-6, 8.5, 30.0, 90.0))});
    }
    front.sensor_samples = m_samples;
    writeFixture(m_front, front);
    writeFixture(m_rear, fastRoadOptions(320, 240, 4000, "REAR", CameraFacing::Backward));
    // Decodes the whole 4000 ms of the front view at its own size.
    m_front_pictures = allPictures(ClipView{"front", {{m_front, 4000}}, 0}, 4000, QSize(640, 360));
    // 120 pictures is 4 s at 30 frames a second.
    QCOMPARE(m_front_pictures.size(), std::size_t(120));
}

ClipRequest TestExactClipWriter::request(ClipLayout layout, const QString& output) const {
    ClipRequest r;
    r.views = {ClipView{"front", {{m_front, 4000}}, 0}, ClipView{"rear", {{m_rear, 4000}}, 0}};
    r.from_ms = 1000;
    r.to_ms = 3000;
    r.layout = layout;
    r.quality = ClipQuality::Exact;
    r.output_path = output;
    return r;
}

// Keeps the samples in the half-open range and moves their times back by from_ms: 1000 to 3000
// keeps t 1000 to 2900, 20 gSensor and 2 GPS samples, the first at time 0.
std::vector<SensorSample> TestExactClipWriter::dataSamples(std::uint32_t from_ms, std::uint32_t to_ms) const {
    std::vector<SensorSample> samples;
    for (const SensorSample& s : m_samples)
        if (s.time_ms >= from_ms && s.time_ms < to_ms)
            samples.push_back({s.time_ms - from_ms, s.bytes});
    return samples;
}

// Side by side is 1120 wide because the 320x240 rear view scaled to the front's 360 height is 480
// wide, and 640 + 480 = 1120; picture in picture keeps the main view's size; each view writes one
// file per view named from the output path with the view's name appended.
void TestExactClipWriter::layouts_data() {
    QTest::addColumn<ClipLayout>("layout");
    QTest::addColumn<ClipSound>("sound");
    QTest::addColumn<ClipOverlay>("overlay");
    // A bit mask of BlurFaces and BlurPlates, carried as unsigned.
    QTest::addColumn<unsigned>("blur");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("side by side, sound")
        << ClipLayout::SideBySide << ClipSound::On << ClipOverlay::Off << unsigned(BlurNothing)
        << QStringList{"clip.mp4"} << QList<QSize>{QSize(1120, 360)};
    QTest::newRow("side by side, overlay, no sound")
        << ClipLayout::SideBySide << ClipSound::Off << ClipOverlay::On << unsigned(BlurNothing)
        << QStringList{"clip.mp4"} << QList<QSize>{QSize(1120, 360)};
    QTest::newRow("picture in picture, overlay")
        << ClipLayout::PictureInPicture << ClipSound::On << ClipOverlay::On << unsigned(BlurNothing)
        << QStringList{"clip.mp4"} << QList<QSize>{QSize(640, 360)};
    QTest::newRow("each view") << ClipLayout::EachView << ClipSound::On << ClipOverlay::Off
                               << unsigned(BlurNothing) << QStringList{"clip_front.mp4", "clip_rear.mp4"}
                               << QList<QSize>{QSize(640, 360), QSize(320, 240)};
    QTest::newRow("each view, overlay, no sound")
        << ClipLayout::EachView << ClipSound::Off << ClipOverlay::On << unsigned(BlurNothing)
        << QStringList{"clip_front.mp4", "clip_rear.mp4"} << QList<QSize>{QSize(640, 360), QSize(320, 240)};
    // Blurring: the views searched on their own threads, the places blurred as each view is drawn.
    QTest::newRow("side by side, blurred, overlay")
        << ClipLayout::SideBySide << ClipSound::On << ClipOverlay::On << unsigned(BlurFaces | BlurPlates)
        << QStringList{"clip.mp4"} << QList<QSize>{QSize(1120, 360)};
    QTest::newRow("picture in picture, blurred")
        << ClipLayout::PictureInPicture << ClipSound::Off << ClipOverlay::Off << unsigned(BlurPlates)
        << QStringList{"clip.mp4"} << QList<QSize>{QSize(640, 360)};
    QTest::newRow("each view, blurred")
        << ClipLayout::EachView << ClipSound::On << ClipOverlay::Off << unsigned(BlurFaces)
        << QStringList{"clip_front.mp4", "clip_rear.mp4"} << QList<QSize>{QSize(640, 360), QSize(320, 240)};
}
// Writes the 2 s clip of each row and checks the files, statistics, progress and every file's
// streams.
void TestExactClipWriter::layouts() {
    QFETCH(ClipLayout, layout);
    QFETCH(ClipSound, sound);
    QFETCH(ClipOverlay, overlay);
    QFETCH(unsigned, blur);
    QFETCH(QStringList, files);
    QFETCH(QList<QSize>, sizes);
    QTemporaryDir out;
    ClipRequest r = request(layout, out.filePath("clip.mp4"));
    r.sound = sound;
    r.overlay = overlay;
    r.blur = blur;
    // Stays false: this test never cancels.
    std::atomic<bool> cancel{false};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reports;
    ExactClipStatistics statistics;
    // The data samples are passed already cut to the range and timed from the clip's start; the
    // progress callback records each report and the statistics come back through the last
    // argument.
    const ClipExportResult result = ExactClipWriter::write(
        r, Telemetry{}, dataSamples(r.from_ms, r.to_ms),
        [&](std::uint32_t done, std::uint32_t total) { reports.emplace_back(done, total); }, cancel, {},
        &statistics);
    QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
    QCOMPARE(filesIn(out.path()), files);
    QCOMPARE(result.written_files.size(), files.size());
    // 60 frames is the 2000 ms range at 30 frames a second.
    QCOMPARE(statistics.frames, 60);
    QCOMPARE(statistics.frames_per_second, 30);
    // Progress went forward to the end.
    QVERIFY(reports.size() >= 10);
    // Progress is counted in milliseconds of the clip, so the last report is the whole range, 2000
    // of 2000.
    QCOMPARE(reports.back(), std::make_pair(std::uint32_t(2000), std::uint32_t(2000)));
    for (std::size_t i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first >= reports[i - 1].first);

    // The written files come back in the same order as the expected names.
    for (qsizetype i = 0; i < files.size(); ++i) {
        QCOMPARE(result.written_files[i], out.filePath(files[i]));
        const ClipProbe clip = probe(out.filePath(files[i]));
        QVERIFY(clip.opened);
        QCOMPARE(clip.video_size, sizes[i]);
        QCOMPARE(clip.video_frames, 60);
        // The 34 ms allowance is about one picture at 30 frames a second (33.3 ms).
        QVERIFY2(qAbs(clip.video_duration_ms - 2000) <= 34,
                 qPrintable(QString::number(clip.video_duration_ms)));
        QCOMPARE(clip.audio, sound == ClipSound::On);
        if (clip.audio)
            QVERIFY2(qAbs(clip.audio_duration_ms - 2000) <= 34,
                     qPrintable(QString::number(clip.audio_duration_ms)));
        // Every row passes data samples, so every file has a data track whatever its sound or
        // overlay.
        QVERIFY(clip.data);
    }
}

// frame is the source picture shown at from_ms at 30 frames a second: 1500 ms gives 45, 2034 ms
// gives 61.02, so 61, 1234 ms gives 37 and 2000 ms gives 60.
void TestExactClipWriter::theClipStartsWithThePictureAtTheStartMark_data() {
    QTest::addColumn<ClipLayout>("layout");
    QTest::addColumn<int>("from_ms");
    QTest::addColumn<int>("frame");
    QTest::newRow("each view, between keyframes") << ClipLayout::EachView << 1500 << 45;
    QTest::newRow("each view, just after a keyframe") << ClipLayout::EachView << 2034 << 61;
    QTest::newRow("side by side, between keyframes") << ClipLayout::SideBySide << 1234 << 37;
    QTest::newRow("picture in picture, on a keyframe") << ClipLayout::PictureInPicture << 2000 << 60;
}

// Each 500 ms clip holds 15 pictures; pictures 0, 1 and 14 must match source frames frame, frame +
// 1 and frame + 14, proving the clip starts at the mark and not at an earlier keyframe.
void TestExactClipWriter::theClipStartsWithThePictureAtTheStartMark() {
    QFETCH(ClipLayout, layout);
    QFETCH(int, from_ms);
    QFETCH(int, frame);
    QTemporaryDir out;
    ClipRequest r = request(layout, out.filePath("clip.mp4"));
    r.from_ms = std::uint32_t(from_ms);
    r.to_ms = std::uint32_t(from_ms + 500);
    std::atomic<bool> cancel{false};
    // No data samples and no progress callback are needed for a picture check.
    const ClipExportResult result = ExactClipWriter::write(r, Telemetry{}, {}, {}, cancel);
    QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
    const QString clip_path = result.written_files.front();
    // The clip's own pictures, read back as any file's.
    const std::vector<QImage> clip =
        allPictures(ClipView{"clip", {{clip_path, 500}}, 0}, 500, probe(clip_path).video_size);
    QCOMPARE(clip.size(), std::size_t(15));
    // The first two pictures show the start is exact, the last that no picture was dropped or
    // repeated on the way.
    for (int i : {0, 1, 14}) {
        QImage front = clip[std::size_t(i)];
        if (layout == ClipLayout::SideBySide)
            front = front.copy(0, 0, 640, 360); // the main view comes first, at its own height
        // Only the top half is compared, clear of the inset, and the source pictures are cropped
        // the same way so the inset cannot sway the match.
        if (layout == ClipLayout::PictureInPicture)
            front = front.copy(0, 0, 640, 180); // above the inset
        std::vector<QImage> candidates;
        for (const QImage& picture : m_front_pictures)
            candidates.push_back(layout == ClipLayout::PictureInPicture ? picture.copy(0, 0, 640, 180)
                                                                        : picture);
        // The index of the source picture closest to this clip picture.
        const int found = nearestPicture(front, candidates);
        QVERIFY2(found == frame + i, qPrintable(QStringLiteral("clip picture %1 is source frame %2, not %3")
                                                    .arg(i)
                                                    .arg(found)
                                                    .arg(frame + i)));
    }
}

void TestExactClipWriter::theDataTrackHoldsTheRangeFromTheClipsStart() {
    QTemporaryDir out;
    ClipRequest r = request(ClipLayout::SideBySide, out.filePath("clip.mp4"));
    r.from_ms = 1000;
    r.to_ms = 2600;
    std::atomic<bool> cancel{false};
    const std::vector<SensorSample> expected = dataSamples(r.from_ms, r.to_ms);
    // From 1000 to 2600 ms there are 16 gSensor and 2 GPS samples, 18 in all.
    QVERIFY(expected.size() > 10);
    const ClipExportResult result = ExactClipWriter::write(r, Telemetry{}, expected, {}, cancel);
    QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
    SampleStore store;
    const SensorTrackReadResult read =
        SensorTrackReader::read(result.written_files.front(), RecordingFileMode::TwoFile, store);
    QCOMPARE(int(read.status), int(SensorTrackStatus::Read));
    QCOMPARE(std::size_t(store.sampleCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(store.slot(i).time_ms, expected[i].time_ms);
        // Only as many bytes as the expected sample holds are compared, in case the slot holds
        // more.
        const QByteArray bytes(reinterpret_cast<const char*>(store.slot(i).data.data()),
                               qsizetype(expected[i].bytes.size()));
        QCOMPARE(bytes, expected[i].bytes);
    }
}

// Goes through ClipExporter at Exact quality with the overlay on: besides clip.mp4 it writes
// clip.csv and clip.gpx, and the data track comes from the recording itself, not from samples
// passed in.
void TestExactClipWriter::theExporterWritesAnExactClipWithItsTelemetry() {
    QTemporaryDir out;
    ClipRequest r = request(ClipLayout::SideBySide, out.filePath("clip.mp4"));
    r.from_ms = 1250;
    r.to_ms = 3250;
    r.overlay = ClipOverlay::On;
    std::atomic<bool> cancel{false};
    const ClipExportResult result = ClipExporter::exportClip(r, {}, cancel);
    QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
    QCOMPARE(filesIn(out.path()), (QStringList{"clip.csv", "clip.gpx", "clip.mp4"}));
    // 60 pictures is the 2000 ms range at 30 frames a second.
    QCOMPARE(probe(out.filePath("clip.mp4")).video_frames, 60);
    // The recorder's samples of the range, byte for byte, at their times from the clip's start
    // (the first at the start, as the recorder's track always begins there).
    std::vector<SensorSample> expected = dataSamples(r.from_ms, r.to_ms);
    QVERIFY(!expected.empty());
    // From 1250 the first kept sample is the gSensor one at 1300, timed 50 after the shift; the
    // exporter's track puts it at 0 instead.
    expected.front().time_ms = 0;
    SampleStore store;
    const SensorTrackReadResult read =
        SensorTrackReader::read(out.filePath("clip.mp4"), RecordingFileMode::TwoFile, store);
    QCOMPARE(int(read.status), int(SensorTrackStatus::Read));
    QCOMPARE(std::size_t(store.sampleCount()), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QCOMPARE(store.slot(i).time_ms, expected[i].time_ms);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(store.slot(i).data.data()),
                            qsizetype(expected[i].bytes.size())),
                 expected[i].bytes);
    }
}

void TestExactClipWriter::aTripsPartsBecomeOneClip() {
    // The front view as two files of 4 s each; the clip crosses from one into the other.
    QTemporaryDir out;
    ClipRequest r = request(ClipLayout::EachView, out.filePath("trip.mp4"));
    // The same file serves as both parts, so the second part's first picture is source frame 0
    // again.
    r.views = {ClipView{"front", {{m_front, 4000}, {m_front, 4000}}, 0}};
    // The range 3500 to 4500 ms crosses the part boundary at 4000 ms.
    r.from_ms = 3500;
    r.to_ms = 4500;
    std::atomic<bool> cancel{false};
    const ClipExportResult result = ExactClipWriter::write(r, Telemetry{}, {}, {}, cancel);
    QVERIFY2(result.status == ClipExportStatus::Written, qPrintable(result.error));
    QCOMPARE(result.written_files, QStringList{out.filePath("trip_front.mp4")});
    const ClipProbe clip = probe(result.written_files.front());
    // 30 pictures is the 1000 ms range at 30 frames a second.
    QCOMPARE(clip.video_frames, 30);
    QVERIFY(clip.audio);
    QVERIFY2(qAbs(clip.audio_duration_ms - 1000) <= 34, qPrintable(QString::number(clip.audio_duration_ms)));
    const std::vector<QImage> pictures =
        allPictures(ClipView{"clip", {{result.written_files.front(), 1000}}, 0}, 1000, QSize(640, 360));
    QCOMPARE(pictures.size(), std::size_t(30));
    // Picture 14 is at 3500 + 14 × 33.3 = 3966.7 ms, the first part's frame 119; picture 15 is at
    // 4000 ms, the second part's frame 0.
    QCOMPARE(nearestPicture(pictures[14], m_front_pictures), 119); // the first file's last
    QCOMPARE(nearestPicture(pictures[15], m_front_pictures), 0);   // the second file's first
}

// Blurred, the views' pictures wait for their places on the views' threads when it stops.
void TestExactClipWriter::cancelLeavesNoFile_data() {
    // Both rows use the plain and the blurred path, since blurring runs work on the views' own
    // threads that has to stop too.
    QTest::addColumn<unsigned>("blur");
    QTest::newRow("plain") << unsigned(BlurNothing);
    QTest::newRow("blurred") << unsigned(BlurFaces | BlurPlates);
}

// Sets the cancel flag on the third progress report; write must return Cancelled with no files
// listed and no file left in the folder.
void TestExactClipWriter::cancelLeavesNoFile() {
    QFETCH(unsigned, blur);
    QTemporaryDir out;
    ClipRequest r = request(ClipLayout::SideBySide, out.filePath("clip.mp4"));
    r.blur = blur;
    std::atomic<bool> cancel{false};
    int reports = 0;
    const ClipExportResult result = ExactClipWriter::write(
        r, Telemetry{}, dataSamples(r.from_ms, r.to_ms),
        [&](std::uint32_t, std::uint32_t) {
            if (++reports == 3)
                cancel = true;
        },
        cancel);
    QCOMPARE(int(result.status), int(ClipExportStatus::Cancelled));
    QVERIFY(result.written_files.isEmpty());
    // Exactly three reports means none came after the cancel was seen.
    QCOMPARE(reports, 3);
    QCOMPARE(filesIn(out.path()), QStringList{});
}

void TestExactClipWriter::aPartGoneFailsWithItsNameAndLeavesNoFile() {
    QTemporaryDir out;
    ClipRequest r = request(ClipLayout::EachView, out.filePath("clip.mp4"));
    const QString gone = m_dir.filePath("gone.mp4");
    // The rear view's second part does not exist; the 1000 to 3000 ms range reaches it at 2000 ms,
    // after the first part has been read.
    r.views[1].parts = {{m_rear, 2000}, {gone, 2000}};
    std::atomic<bool> cancel{false};
    const ClipExportResult result = ExactClipWriter::write(r, Telemetry{}, {}, {}, cancel);
    QCOMPARE(int(result.status), int(ClipExportStatus::Failed));
    QVERIFY2(result.error.contains(gone), qPrintable(result.error));
    // With each view, the front clip alone could have been written, but nothing at all is left.
    QCOMPARE(filesIn(out.path()), QStringList{});
}

void TestExactClipWriter::anExistingFileIsLeftAsItWasOnFailure() {
    QTemporaryDir out;
    const QString existing = out.filePath("clip.mp4");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("an earlier clip");
    file.close();
    // Cancelled half way: the earlier clip stays as it was, and nothing else is left.
    ClipRequest r = request(ClipLayout::SideBySide, existing);
    std::atomic<bool> cancel{false};
    const ClipExportResult result = ExactClipWriter::write(
        r, Telemetry{}, {}, [&](std::uint32_t done, std::uint32_t) { cancel = done >= 1000; }, cancel);
    QCOMPARE(int(result.status), int(ClipExportStatus::Cancelled));
    QCOMPARE(filesIn(out.path()), QStringList{"clip.mp4"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The earlier file's bytes are unchanged, so the clip was not written in its place before the
    // cancel.
    QCOMPARE(file.readAll(), QByteArray("an earlier clip"));
    // Writing over one of the recording's own files is refused.
    r.output_path = m_front;
    const ClipExportResult refused = ExactClipWriter::write(r, Telemetry{}, {}, {}, cancel);
    QCOMPARE(int(refused.status), int(ClipExportStatus::Failed));
    // The error names the refused file with the platform's separators.
    QVERIFY2(refused.error.contains(QDir::toNativeSeparators(m_front)), qPrintable(refused.error));
}

QTEST_MAIN(TestExactClipWriter)
#include "tst_exact_clip_writer.moc"
