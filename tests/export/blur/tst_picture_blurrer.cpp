#include "export/BlurRegionTracker.h"
#include "export/PictureBlurrer.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using namespace trevano;

namespace {

// Fine detail everywhere (grain), so a blur shows as a fall in the grey spread.
QImage grainPicture(QSize size, QImage::Format format = QImage::Format_RGB32) {
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int grey = random.bounded(256);
            line[x] = qRgb(grey, 255 - grey, (grey * 3) % 256);
        }
    }
    return picture.convertToFormat(format);
}

double greySpread(const QImage& picture, const QRect& rect) {
    double sum = 0, sum_squares = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            sum += grey;
            sum_squares += double(grey) * grey;
            ++n;
        }
    const double mean = sum / std::max(1, n);
    return std::sqrt(std::max(0.0, sum_squares / std::max(1, n) - mean * mean));
}

// Pixels outside every one of the rectangles that differ.
int changedOutside(const QImage& a, const QImage& b, const std::vector<QRect>& rects) {
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            bool inside = false;
            for (const QRect& rect : rects)
                inside = inside || rect.contains(x, y);
            changed += !inside && a.pixel(x, y) != b.pixel(x, y);
        }
    return changed;
}

// A detector that answers from a script, one answer a call, then nothing.
struct ScriptedDetector {
    std::shared_ptr<std::vector<std::vector<BlurBox>>> answers =
        std::make_shared<std::vector<std::vector<BlurBox>>>();
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    PictureBlurrer::Detector detector() const {
        return [answers = answers, calls = calls](const QImage&) {
            const std::size_t call = std::size_t((*calls)++);
            return call < answers->size() ? (*answers)[call] : std::vector<BlurBox>();
        };
    }
};

const QRect kFace(200, 100, 80, 60);

} // namespace

class TestPictureBlurrer : public QObject {
    Q_OBJECT

private slots:
    void placeFoundIsBlurredAndNothingElse_data();
    void placeFoundIsBlurredAndNothingElse();
    void detectionRunsEveryFewFrames();
    void placeIsKeptThroughMissedRunsThenDropped();
    void marginAndPictureEdges_data();
    void marginAndPictureEdges();
    void movedPlaceIsFollowedNotDoubled();
    void movingPlaceIsCoveredAhead();
    void facesAndPlatesAreNotMixed();
    void newPictureSizeForgetsThePlaces();
    void statisticsCount();
};

void TestPictureBlurrer::placeFoundIsBlurredAndNothingElse_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QRect>("place");
    QTest::newRow("RGB32") << int(QImage::Format_RGB32) << kFace;
    QTest::newRow("ARGB32") << int(QImage::Format_ARGB32) << kFace;
    QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied) << kFace;
    QTest::newRow("RGB888") << int(QImage::Format_RGB888) << kFace;
    QTest::newRow("grey (converted)") << int(QImage::Format_Grayscale8) << kFace;
    QTest::newRow("small place") << int(QImage::Format_RGB32) << QRect(10, 10, 12, 8);
    QTest::newRow("large place") << int(QImage::Format_RGB32) << QRect(50, 40, 400, 260);
}

void TestPictureBlurrer::placeFoundIsBlurredAndNothingElse() {
    QFETCH(int, format);
    QFETCH(QRect, place);
    ScriptedDetector script;
    script.answers->push_back({{place, BlurKind::Face}});
    PictureBlurrer blurrer(script.detector());
    QVERIFY(blurrer.isReady(nullptr));
    const QImage original = grainPicture(QSize(640, 360), QImage::Format(format));
    QImage picture = original;
    blurrer.blur(picture);
    QCOMPARE(picture.format(), QImage::Format(format));
    QCOMPARE(picture.size(), original.size());
    const std::vector<QRect> blurred = blurrer.lastBlurredRects();
    QCOMPARE(blurred.size(), std::size_t(1));
    QCOMPARE(blurred.front(), PictureBlurrer::blurRect(QRectF(place), picture.size()));
    const double before = greySpread(original, place);
    const double after = greySpread(picture, place);
    QVERIFY2(after < before * 0.25, qPrintable(QStringLiteral("spread %1 -> %2").arg(before).arg(after)));
    QCOMPARE(changedOutside(original, picture, blurred), 0);
}

void TestPictureBlurrer::detectionRunsEveryFewFrames() {
    ScriptedDetector script;
    for (int run = 0; run < 3; ++run)
        script.answers->push_back({{kFace, BlurKind::Face}});
    PictureBlurrer blurrer(script.detector(), 4);
    const QImage original = grainPicture(QSize(640, 360));
    for (int frame = 0; frame < 12; ++frame) {
        QImage picture = original;
        blurrer.blur(picture);
        // Every picture is blurred, found or carried over.
        QVERIFY2(greySpread(picture, kFace) < greySpread(original, kFace) * 0.25,
                 qPrintable(QString::number(frame)));
        QCOMPARE(*script.calls, frame / 4 + 1);
    }
    QCOMPARE(blurrer.statistics().detection_runs, std::uint64_t(3));
    QCOMPARE(blurrer.statistics().frames, std::uint64_t(12));
}

void TestPictureBlurrer::placeIsKeptThroughMissedRunsThenDropped() {
    ScriptedDetector script;
    script.answers->push_back({{kFace, BlurKind::Face}}); // found once, then missed every run
    PictureBlurrer blurrer(script.detector(), 1);
    const QImage original = grainPicture(QSize(640, 360));
    for (int run = 0; run <= BlurRegionTracker::kKeptMissedRuns + 2; ++run) {
        QImage picture = original;
        blurrer.blur(picture);
        const bool kept = run <= BlurRegionTracker::kKeptMissedRuns;
        QCOMPARE(blurrer.lastBlurredRects().size(), std::size_t(kept ? 1 : 0));
        if (kept)
            QVERIFY(greySpread(picture, kFace) < greySpread(original, kFace) * 0.25);
        else
            QCOMPARE(picture, original);
    }
}

void TestPictureBlurrer::marginAndPictureEdges_data() {
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QRect>("expected");
    // 640 x 360; a quarter of the width and of the height each side.
    QTest::newRow("inside") << QRectF(100, 100, 40, 20) << QRect(90, 95, 60, 30);
    QTest::newRow("top left corner") << QRectF(0, 0, 40, 20) << QRect(0, 0, 50, 25);
    QTest::newRow("bottom right corner") << QRectF(620, 350, 20, 10) << QRect(615, 347, 25, 13);
    QTest::newRow("half out at the left") << QRectF(-20, 100, 40, 40) << QRect(0, 90, 30, 60);
    QTest::newRow("whole picture") << QRectF(0, 0, 640, 360) << QRect(0, 0, 640, 360);
    QTest::newRow("outside") << QRectF(700, 400, 10, 10) << QRect();
    QTest::newRow("empty") << QRectF(10, 10, 0, 0) << QRect();
    QTest::newRow("not a number") << QRectF(qQNaN(), 0, 10, 10) << QRect();
}

void TestPictureBlurrer::marginAndPictureEdges() {
    QFETCH(QRectF, box);
    QFETCH(QRect, expected);
    const QRect rect = PictureBlurrer::blurRect(box, QSize(640, 360));
    QCOMPARE(rect, expected);
    if (!expected.isEmpty()) {
        // Blurring there touches only that rectangle.
        ScriptedDetector script;
        script.answers->push_back({{box.toAlignedRect(), BlurKind::Plate}});
        PictureBlurrer blurrer(script.detector());
        const QImage original = grainPicture(QSize(640, 360));
        QImage picture = original;
        blurrer.blur(picture);
        QCOMPARE(changedOutside(original, picture, {rect}), 0);
        QVERIFY(picture != original);
    }
}

void TestPictureBlurrer::movedPlaceIsFollowedNotDoubled() {
    BlurRegionTracker tracker;
    tracker.update({{QRect(100, 100, 80, 60), BlurKind::Face}});
    tracker.update({{QRect(110, 104, 80, 60), BlurKind::Face}});
    QCOMPARE(tracker.regions().size(), std::size_t(1));
    const QRectF box = tracker.regions().front().box;
    // Smoothed towards the new box, never short of it.
    QVERIFY(box.contains(QRectF(110, 104, 80, 60)));
    QVERIFY(box.left() > 100 && box.left() <= 110);
    QCOMPARE(tracker.regions().front().missed_runs, 0);
    // A box elsewhere is another place; the first one is missed.
    tracker.update({{QRect(400, 100, 80, 60), BlurKind::Face}});
    QCOMPARE(tracker.regions().size(), std::size_t(2));
    QCOMPARE(tracker.regions().front().missed_runs, 1);
    QCOMPARE(tracker.regions().back().box, QRectF(400, 100, 80, 60));
}

void TestPictureBlurrer::movingPlaceIsCoveredAhead() {
    // A plate moving 40 px right a run (every 4 pictures).
    ScriptedDetector script;
    script.answers->push_back({{QRect(100, 200, 80, 20), BlurKind::Plate}});
    script.answers->push_back({{QRect(140, 200, 80, 20), BlurKind::Plate}});
    PictureBlurrer blurrer(script.detector(), 4);
    const QSize size(640, 360);
    std::vector<std::vector<QRect>> blurred;
    for (int frame = 0; frame < 8; ++frame) {
        QImage picture = grainPicture(size);
        blurrer.blur(picture);
        QCOMPARE(blurrer.lastBlurredRects().size(), std::size_t(1));
        blurred.push_back(blurrer.lastBlurredRects());
    }
    // Before it was seen moving, its place is held still.
    QCOMPARE(blurred[3].front(), blurred[0].front());
    // Found again at 140: the box kept covers it; two pictures later (half a run) it also
    // covers where the plate is heading, 20 px further on.
    QVERIFY(blurred[4].front().contains(QRect(140, 200, 80, 20)));
    QVERIFY(!blurred[4].front().contains(QRect(180, 200, 80, 20)));
    QVERIFY(blurred[6].front().contains(QRect(140, 200, 80, 20)));
    QVERIFY(blurred[6].front().contains(QRect(160, 200, 80, 20)));
    QVERIFY(blurred[7].front().contains(QRect(170, 200, 80, 20)));
    // No further than the motion says: the box kept (124–220, smoothed from 100–180 and
    // 140–220, never short of the new box), 20 px ahead of it (to 240), and the margins.
    QCOMPARE(blurred[6].front(), QRect(95, 195, 174, 30));
}

void TestPictureBlurrer::facesAndPlatesAreNotMixed() {
    BlurRegionTracker tracker;
    tracker.update({{QRect(100, 100, 80, 60), BlurKind::Face}});
    tracker.update({{QRect(100, 100, 80, 60), BlurKind::Plate}});
    QCOMPARE(tracker.regions().size(), std::size_t(2));
    QCOMPARE(BlurRegionTracker::overlap(QRectF(0, 0, 10, 10), QRectF(5, 0, 10, 10)), 50.0 / 150.0);
    QCOMPARE(BlurRegionTracker::overlap(QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)), 0.0);
}

void TestPictureBlurrer::newPictureSizeForgetsThePlaces() {
    ScriptedDetector script;
    script.answers->push_back({{kFace, BlurKind::Face}});
    PictureBlurrer blurrer(script.detector(), 10);
    QImage first = grainPicture(QSize(640, 360));
    blurrer.blur(first);
    QCOMPARE(blurrer.lastBlurredRects().size(), std::size_t(1));
    const QImage original = grainPicture(QSize(320, 180));
    QImage smaller = original;
    blurrer.blur(smaller);
    // Detection ran again on the new size (and found nothing): nothing is blurred.
    QCOMPARE(*script.calls, 2);
    QCOMPARE(smaller, original);
}

void TestPictureBlurrer::statisticsCount() {
    ScriptedDetector script;
    script.answers->push_back({{kFace, BlurKind::Face}, {QRect(400, 300, 60, 14), BlurKind::Plate}});
    script.answers->push_back({{kFace, BlurKind::Face}});
    PictureBlurrer blurrer(script.detector(), 2);
    for (int frame = 0; frame < 4; ++frame) {
        QImage picture = grainPicture(QSize(640, 360));
        blurrer.blur(picture);
    }
    const BlurStatistics statistics = blurrer.statistics();
    QCOMPARE(statistics.frames, std::uint64_t(4));
    QCOMPARE(statistics.detection_runs, std::uint64_t(2));
    QCOMPARE(statistics.faces_found, std::uint64_t(2));
    QCOMPARE(statistics.plates_found, std::uint64_t(1));
    QVERIFY(statistics.blur_ms > 0);
    QVERIFY(statistics.detect_ms >= 0);
}

QTEST_MAIN(TestPictureBlurrer)
#include "tst_picture_blurrer.moc"
