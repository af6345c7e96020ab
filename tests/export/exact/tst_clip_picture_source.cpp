/*
 * Checks ClipPictureSource, which reads a view made of recorded parts over a time range and hands
 * out pictures at a chosen size, format and rate. Two 2-second 320x240 fixtures at 30 fps are
 * written and decoded in full from their first frame. Their 120 pictures, a's then b's, form the
 * timeline against which each picture from a seek, a rate change or a part boundary is matched by
 * mean grey difference. Other tests cover a part shorter than declared, an unreadable part, a
 * missing or removed part, a pipe, and YUV output.
 */
#include "ExactClipFixtures.h"

#include "export/ClipPictureSource.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace trevano;
using namespace trevano::test;

class TestClipPictureSource : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void firstPictureIsTheOneAtTheStartMark_data();
    void firstPictureIsTheOneAtTheStartMark();
    void picturesComeAtTheOutputSizeAndRate();
    void partsFollowEachOther();
    void aShortPartHoldsItsLastPicture();
    void aDamagedPartIsHeldOver();
    void aMissingPartFailsWithItsName();
    void aPartGoneBeforeItIsReachedFailsWithItsName();
    void aPipeIsRefusedAtOnce();
    void yuvPicturesOfTheDecodedSizeAreHandedOnAsTheyAre();

private:
    // Holds the fixtures and the test-made files; QTemporaryDir removes it when the test object
    // goes.
    QTemporaryDir m_dir;
    QString m_a; // 2 s, "PARTA"
    QString m_b; // 2 s, "PARTB"
    std::vector<QImage> m_a_pictures;
    std::vector<QImage> m_b_pictures;
    // Indexes are timeline frames: 0..59 come from a and 60..119 from b.
    std::vector<QImage> m_both; // a's pictures, then b's

    // The picture is the timeline frame expected (of a then b), decoded just as it was.
    void checkIsFrame(const QImage& picture, int frame, const QString& where);
};

// Two checks. The picture must be nearest to the expected frame among all 120, and its mean grey
// difference from that frame must be under 0.05, so a close but different frame fails.
void TestClipPictureSource::checkIsFrame(const QImage& picture, int frame, const QString& where) {
    const int nearest = nearestPicture(picture, m_both);
    QVERIFY2(
        nearest == frame,
        qPrintable(QStringLiteral("%1: frame %2 expected, %3 found").arg(where).arg(frame).arg(nearest)));
    const double difference = meanGreyDifference(picture, m_both[std::size_t(frame)]);
    QVERIFY2(difference < 0.05, qPrintable(QStringLiteral("%1: differs by %2").arg(where).arg(difference)));
}

void TestClipPictureSource::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_a = m_dir.filePath("a.mp4");
    m_b = m_dir.filePath("b.mp4");
    writeFixture(m_a, fastRoadOptions(320, 240, 2000, "PARTA"));
    writeFixture(m_b, fastRoadOptions(320, 240, 2000, "PARTB", CameraFacing::Backward));
    // Decoding 0..2000 ms at 30 per second gives 2000 x 30 / 1000 = 60 pictures for each file.
    m_a_pictures = allPictures(ClipView{"front", {{m_a, 2000}}, 0}, 2000, QSize(320, 240));
    m_b_pictures = allPictures(ClipView{"front", {{m_b, 2000}}, 0}, 2000, QSize(320, 240));
    QCOMPARE(m_a_pictures.size(), std::size_t(60));
    QCOMPARE(m_b_pictures.size(), std::size_t(60));
    m_both = m_a_pictures;
    m_both.insert(m_both.end(), m_b_pictures.begin(), m_b_pictures.end());
    // The fixture is what the cut tests rely on: every picture differs from every other.
    for (std::size_t i = 0; i < m_both.size(); ++i)
        QCOMPARE(nearestPicture(m_both[i], m_both), int(i));
}

void TestClipPictureSource::firstPictureIsTheOneAtTheStartMark_data() {
    QTest::addColumn<int>("from_ms");
    QTest::addColumn<int>("frame");
    QTest::newRow("at the start") << 0 << 0;
    // A keyframe every 30 frames puts one at 1000 ms. For 1034 ms, 1034 x 30 / 1000 = 31.02 gives
    // frame 31, so a start between keyframes must land on the frame of its time, not on the
    // keyframe before it.
    QTest::newRow("on a keyframe") << 1000 << 30;
    QTest::newRow("just after a keyframe") << 1034 << 31;
    QTest::newRow("between keyframes") << 1500 << 45;
    // 1980 x 30 / 1000 = 59.4, so the picture is frame 59, a's last.
    QTest::newRow("the last frame") << 1980 << 59;
}

void TestClipPictureSource::firstPictureIsTheOneAtTheStartMark() {
    QFETCH(int, from_ms);
    QFETCH(int, frame);
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}}, 0}, std::uint32_t(from_ms), 2000);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    QCOMPARE(source.pictureSize(), QSize(320, 240));
    QCOMPARE(qRound(source.framesPerSecond()), 30);
    source.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 30);
    ClipPicture picture;
    QVERIFY2(source.next(picture, &error), qPrintable(error));
    // The index counts output pictures from 0, whatever the start mark.
    QCOMPARE(picture.index, 0);
    checkIsFrame(picture.rgb, frame, QStringLiteral("the first picture"));
}

void TestClipPictureSource::picturesComeAtTheOutputSizeAndRate() {
    // 15 pictures a second from a 30 fps file: every second source picture.
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}}, 0}, 200, 2000);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    source.setOutput(QSize(160, 120), ClipPictureFormat::Rgb32, 15);
    for (int i = 0; i < 10; ++i) {
        ClipPicture picture;
        QVERIFY2(source.next(picture, &error), qPrintable(error));
        QCOMPARE(picture.index, i);
        QCOMPARE(picture.rgb.size(), QSize(160, 120));
        QCOMPARE(picture.rgb.format(), QImage::Format_RGB32);
        // Scaled down, it is nearest to the source picture at its time (every second one).
        std::vector<QImage> scaled;
        for (const QImage& source_picture : m_a_pictures)
            scaled.push_back(
                source_picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // At 15 per second, picture i is at 200 + i x 66.7 ms, which is source frame 200 x 30 /
        // 1000 + 2i = 6 + 2i. Only nearest is checked, since the scaled references are not
        // resampled the way the source is.
        QCOMPARE(nearestPicture(picture.rgb, scaled), 6 + 2 * i);
    }
}

void TestClipPictureSource::partsFollowEachOther() {
    // From 1500 to 3000 ms at 30 per second there are 45 pictures: a's last 15 (frames 45..59),
    // then b's first 30 (60..89). The cut between parts may neither drop nor repeat a frame.
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}, {m_b, 2000}}, 0}, 1500, 3000);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    source.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 30);
    for (int i = 0; i < 45; ++i) {
        ClipPicture picture;
        QVERIFY2(source.next(picture, &error), qPrintable(error));
        checkIsFrame(picture.rgb, 45 + i, QStringLiteral("picture %1").arg(i));
    }
}

void TestClipPictureSource::aShortPartHoldsItsLastPicture() {
    // The first part says 3 s but holds 2: its last picture fills the third second.
    ClipPictureSource source(ClipView{"front", {{m_a, 3000}, {m_b, 2000}}, 0}, 1900, 3100);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    source.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 10);
    for (int i = 0; i < 12; ++i) {
        ClipPicture picture;
        QVERIFY2(source.next(picture, &error), qPrintable(error));
        const int at_ms = 1900 + i * 100;
        // At 10 per second, 1900 ms is a's frame 57 and 2000..2900 ms hold a's last frame, 59.
        // From 3000 ms, where b starts on the timeline, b's frames follow: 3000 ms gives 60 and
        // 3100 ms gives 63.
        const int frame = at_ms < 2000 ? 57 : at_ms < 3000 ? 59 : 60 + (at_ms - 3000) * 30 / 1000;
        checkIsFrame(picture.rgb, frame, QStringLiteral("%1 ms").arg(at_ms));
    }
}

void TestClipPictureSource::aDamagedPartIsHeldOver() {
    const QString damaged = m_dir.filePath("damaged.mp4");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A file that exists but holds 4096 copies of one letter instead of a recording.
    file.write(QByteArray(4096, 'x'));
    file.close();
    // The damaged part's declared second, 2000..2999 ms, is filled by a's last picture, just as
    // with a short part, and b follows from 3000 ms.
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}, {damaged, 1000}, {m_b, 2000}}, 0}, 1900, 3500);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    source.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 10);
    for (int i = 0; i < 16; ++i) {
        ClipPicture picture;
        QVERIFY2(source.next(picture, &error), qPrintable(error));
        const int at_ms = 1900 + i * 100;
        const int frame = at_ms < 2000 ? 57 : at_ms < 3000 ? 59 : 60 + (at_ms - 3000) * 30 / 1000;
        checkIsFrame(picture.rgb, frame, QStringLiteral("%1 ms").arg(at_ms));
    }

    // A view whose first part is damaged starts black and learns its size from the next.
    ClipPictureSource black_first(ClipView{"front", {{damaged, 1000}, {m_b, 2000}}, 0}, 500, 1500);
    QVERIFY2(black_first.open(&error), qPrintable(error));
    QCOMPARE(black_first.pictureSize(), QSize(320, 240));
    black_first.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 30);
    ClipPicture picture;
    QVERIFY2(black_first.next(picture, &error), qPrintable(error));
    // The first picture, at 500 ms inside the damaged part, is black at the centre.
    QCOMPARE(picture.rgb.pixel(160, 120), qRgb(0, 0, 0));
    // Pictures 1..15 advance 1/30 s each, so the 16th is at 500 + 15 x 33.3 = 1000 ms, where b
    // starts on the timeline.
    for (int i = 1; i <= 15; ++i)
        QVERIFY2(black_first.next(picture, &error), qPrintable(error));
    checkIsFrame(picture.rgb, 60, QStringLiteral("the first picture of the part after the damaged one"));
}

void TestClipPictureSource::aMissingPartFailsWithItsName() {
    // A name with spaces and quotes, which the error must still carry as it stands.
    const QString missing = m_dir.filePath("gone 'odd' name.mp4");
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}, {missing, 2000}}, 0}, 1000, 3000);
    QString error;
    // The missing part lies within 1000..3000 ms, so open itself fails and names it.
    QVERIFY(!source.open(&error));
    QVERIFY2(error.contains(missing), qPrintable(error));
    // A part beyond the range is not needed.
    ClipPictureSource before(ClipView{"front", {{m_a, 2000}, {missing, 2000}}, 0}, 0, 1500);
    QVERIFY2(before.open(&error), qPrintable(error));
}

void TestClipPictureSource::aPartGoneBeforeItIsReachedFailsWithItsName() {
    const QString later = m_dir.filePath("later.mp4");
    QVERIFY(QFile::copy(m_b, later));
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}, {later, 2000}}, 0}, 1500, 3000);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    source.setOutput(QSize(320, 240), ClipPictureFormat::Rgb32, 30);
    // Removed after a successful open, so the failure must come from next once the part is reached
    // at 2000 ms, within the 45 pictures.
    QVERIFY(QFile::remove(later));
    ClipPicture picture;
    bool failed = false;
    for (int i = 0; i < 45 && !failed; ++i)
        failed = !source.next(picture, &error);
    QVERIFY(failed);
    QVERIFY2(error.contains(later), qPrintable(error));
}

void TestClipPictureSource::aPipeIsRefusedAtOnce() {
    const QString pipe = m_dir.filePath("pipe.mp4");
    // mkfifo makes a named pipe at the path. Opening it must fail at once, with an error that
    // names the path and contains "regular".
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ClipPictureSource source(ClipView{"front", {{pipe, 2000}}, 0}, 0, 1000);
    QString error;
    QVERIFY(!source.open(&error));
    QVERIFY2(error.contains(pipe) && error.contains("regular"), qPrintable(error));
}

void TestClipPictureSource::yuvPicturesOfTheDecodedSizeAreHandedOnAsTheyAre() {
    ClipPictureSource source(ClipView{"front", {{m_a, 2000}}, 0}, 1000, 2000);
    QString error;
    QVERIFY2(source.open(&error), qPrintable(error));
    // Yuv420 at the decoded 320x240 size. The picture is expected as a YUV420P frame with a null
    // RGB image.
    source.setOutput(QSize(320, 240), ClipPictureFormat::Yuv420, 30);
    ClipPicture picture;
    QVERIFY2(source.next(picture, &error), qPrintable(error));
    QVERIFY(picture.yuv);
    QVERIFY(picture.rgb.isNull());
    QCOMPARE(picture.yuv->format, int(AV_PIX_FMT_YUV420P));
    QCOMPARE(picture.yuv->width, 320);
    QCOMPARE(picture.yuv->height, 240);
    // The luma plane is the picture's grey: compare with frame 30's.
    QImage grey(320, 240, QImage::Format_Grayscale8);
    for (int y = 0; y < 240; ++y)
        std::memcpy(grey.scanLine(y), picture.yuv->data[0] + y * picture.yuv->linesize[0], 320);
    std::vector<QImage> greys;
    for (const QImage& source_picture : m_a_pictures)
        greys.push_back(source_picture.convertToFormat(QImage::Format_Grayscale8));
    // 1000 ms is frame 30. Only nearest is checked, as the reference greys come from RGB pictures.
    QCOMPARE(nearestPicture(grey, greys), 30);
}

QTEST_MAIN(TestClipPictureSource)
#include "tst_clip_picture_source.moc"
