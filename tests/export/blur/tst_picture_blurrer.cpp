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
    void lookAheadCoversBetweenRuns_data();
    void lookAheadCoversBetweenRuns();
    void lookAheadHandsPicturesOnInOrder();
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

Q_DECLARE_METATYPE(std::vector<trevano::BlurBox>)

// Looking ahead, with detection on every fourth picture: what pictures 0 to 7 blur of a
// place that the runs on pictures 0, 4 and 8 found (or did not).
void TestPictureBlurrer::lookAheadCoversBetweenRuns_data() {
    QTest::addColumn<QList<std::vector<BlurBox>>>("runs");
    // Where the place is in picture 0 and how far it moves a picture (it is to be covered
    // in each; none: nothing is blurred), and where it is not to be covered, seen from it.
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QPoint>("motion");
    QTest::addColumn<QPoint>("beyond");
    const QRect plate(100, 200, 80, 20);
    const std::vector<BlurBox> none;
    const std::vector<BlurBox> face{{kFace, BlurKind::Face}};
    // A plate moving 40 px a run: on its way, not where it will be.
    QTest::newRow("found by every run, moving")
        << QList<std::vector<BlurBox>>{{{plate, BlurKind::Plate}},
                                       {{plate.translated(40, 0), BlurKind::Plate}},
                                       {{plate.translated(80, 0), BlurKind::Plate}}}
        << plate << QPoint(10, 0) << QPoint(60, 0);
    // Appeared after a run, or missed by a run or two: covered from the first run's picture
    // on, where a run found it.
    QTest::newRow("found from the second run")
        << QList{none, face, face} << kFace << QPoint() << QPoint(0, 100);
    QTest::newRow("found by the third run only")
        << QList{none, none, face} << kFace << QPoint() << QPoint(0, 100);
    QTest::newRow("missed by the second run")
        << QList{face, none, face} << kFace << QPoint() << QPoint(0, 100);
    // Came into view moving after a run: covered back to the first run's pictures where its
    // motion between the two later runs puts it (and where it was found), not beyond.
    QTest::newRow("found from the second run, moving")
        << QList<std::vector<BlurBox>>{none,
                                       {{plate.translated(40, 0), BlurKind::Plate}},
                                       {{plate.translated(80, 0), BlurKind::Plate}}}
        << plate << QPoint(10, 0) << QPoint(80, 0);
    // Missed by the later runs: carried on as without looking ahead.
    QTest::newRow("found by the first run only")
        << QList{face, none, none} << kFace << QPoint() << QPoint(0, 100);
    QTest::newRow("found by none") << QList{none, none, none} << QRect() << QPoint() << QPoint();
}

void TestPictureBlurrer::lookAheadCoversBetweenRuns() {
    QFETCH(QList<std::vector<BlurBox>>, runs);
    QFETCH(QRect, place);
    QFETCH(QPoint, motion);
    QFETCH(QPoint, beyond);
    ScriptedDetector script;
    for (const std::vector<BlurBox>& run : runs)
        script.answers->push_back(run);
    PictureBlurrer blurrer(script.detector(), 4);
    const QImage luma(640, 360, QImage::Format_Grayscale8);
    std::vector<std::vector<QRect>> known;
    const auto take = [&known](std::vector<std::vector<QRect>> places) {
        for (std::vector<QRect>& found : places)
            known.push_back(std::move(found));
    };
    for (int picture = 0; picture <= 8; ++picture)
        take(blurrer.placesAhead(luma));
    take(blurrer.finishPlaces());
    QCOMPARE(known.size(), std::size_t(9));
    QCOMPARE(*script.calls, 3);
    for (int picture = 0; picture < 8; ++picture) {
        const std::vector<QRect>& blurred = known[std::size_t(picture)];
        if (place.isNull()) {
            QVERIFY(blurred.empty());
            continue;
        }
        QCOMPARE(blurred.size(), std::size_t(1));
        const QRect there = place.translated(motion * picture);
        QVERIFY2(blurred.front().contains(there), qPrintable(QStringLiteral("picture %1").arg(picture)));
        QVERIFY(!blurred.front().contains(there.translated(beyond)));
    }
}

// Pictures come out in the order given, each once: a run's pictures when two more runs are
// made, the rest at the end; a picture of another size ends the wait.
void TestPictureBlurrer::lookAheadHandsPicturesOnInOrder() {
    ScriptedDetector script;
    PictureBlurrer blurrer(script.detector(), 4);
    const QImage luma(640, 360, QImage::Format_Grayscale8);
    std::vector<std::size_t> handed;
    for (int picture = 0; picture < 10; ++picture)
        handed.push_back(blurrer.placesAhead(luma).size());
    QCOMPARE(handed, (std::vector<std::size_t>{0, 0, 0, 0, 0, 0, 0, 0, 4, 0}));
    QCOMPARE(*script.calls, 3);
    // Pictures 4 to 9 wait; a smaller picture hands them on and is a run of its own.
    const QImage smaller(320, 180, QImage::Format_Grayscale8);
    QCOMPARE(blurrer.placesAhead(smaller).size(), std::size_t(6));
    QCOMPARE(*script.calls, 4);
    QCOMPARE(blurrer.placesAhead(smaller).size(), std::size_t(0));
    QCOMPARE(blurrer.finishPlaces().size(), std::size_t(2));
    QCOMPARE(blurrer.finishPlaces().size(), std::size_t(0));
    QCOMPARE(blurrer.statistics().frames, std::uint64_t(12));
}

QTEST_MAIN(TestPictureBlurrer)
#include "tst_picture_blurrer.moc"
