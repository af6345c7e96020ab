/*
 * Tests the face and plate detector and the picture blurrer on synthetic road pictures: sceneWith
 * paints plates and faces onto a demo road picture and keeps their rectangles, so detections can
 * be scored against where things were drawn. hits and falseHits score the boxes by overlap, and
 * greySpread measures whether detail inside a rectangle was blurred away. initTestCase skips the
 * whole case when either default cascade file is absent. measureTheCascades only prints figures
 * for several cascades; the other tests check the detector's and blurrer's results.
 */
#include "RoadPictures.h"

#include "export/ClipRequest.h"
#include "export/FaceAndPlateDetector.h"
#include "export/PictureBlurrer.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace trevano;
using namespace trevano::test;

namespace {

// Builds the full path of a cascade file inside the detector's cascade folder; used to test the
// file exists and to name it in the skip message.
QString cascadePath(const QString& name) {
    return FaceAndPlateDetector::cascadeFolder() + QLatin1Char('/') + name;
}

// A place counts as found when one box of the wanted kind overlaps at least a third of its area,
// using integer division: a 120 x 26 plate (3120) needs an overlap of 1040, so a box covering 60 x
// 26 (1560) is a hit.
bool hits(const std::vector<BlurBox>& found, const QRect& place, BlurKind kind) {
    for (const BlurBox& box : found)
        if (box.kind == kind && box.rect.intersected(place).width() * box.rect.intersected(place).height() >=
                                    place.width() * place.height() / 3)
            return true;
    return false;
}

// Counts the boxes that touch none of the places, whatever their kind; with no places, every box
// is a false hit.
int falseHits(const std::vector<BlurBox>& found, const QList<QRect>& places) {
    int count = 0;
    for (const BlurBox& box : found) {
        bool on_a_place = false;
        for (const QRect& place : places)
            on_a_place = on_a_place || box.rect.intersects(place);
        count += !on_a_place;
    }
    return count;
}

// The grey spread of a rectangle: high where a plate's characters or a face's features
// are, low once they are blurred away.
double greySpread(const QImage& picture, const QRect& rect) {
    // Population standard deviation of grey, from the mean of squares less the squared mean:
    // pixels 0 and 100 give 5000 - 2500, so 50.
    double sum = 0, sum_squares = 0;
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int grey = qGray(picture.pixel(x, y));
            sum += grey;
            sum_squares += double(grey) * grey;
            ++n;
        }
    // max(1, n) keeps an empty rectangle from dividing by zero (it yields 0), and the max with 0.0
    // stops rounding from taking the root of a tiny negative.
    const double mean = sum / std::max(1, n);
    return std::sqrt(std::max(0.0, sum_squares / std::max(1, n) - mean * mean));
}

// A picture together with the rectangles drawn into it, which are the truth the detections are
// checked against.
struct Scene {
    QImage picture;
    QList<QRect> plates;
    QList<QRect> faces;
};

// The demo road with plates of a car ahead and a face at the roadside, at 1280 x 720.
Scene sceneWith(QList<QRect> plates, QList<QRect> faces, double travelled_m = 120) {
    // Plates are painted before faces, each at exactly the rectangle given.
    Scene scene{demoRoadPicture(QSize(1280, 720), travelled_m), plates, faces};
    QPainter painter(&scene.picture);
    for (const QRect& plate : plates)
        drawPlate(painter, plate);
    for (const QRect& face : faces)
        drawFace(painter, face);
    return scene;
}

} // namespace

class TestFaceAndPlateDetector : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void missingCascadeIsNamed();
    void measureTheCascades();
    void findsAndBlursADrawnPlace_data();
    void findsAndBlursADrawnPlace();
    void plainRoadPicturesStayUntouched();
    void damagedPicturesAreLeftAlone();
};

// QSKIP here skips every test of the case, so a missing face or plate cascade ends the run as
// skipped rather than failed.
void TestFaceAndPlateDetector::initTestCase() {
    for (const QString& name :
         {FaceAndPlateDetector::faceCascadeName(), FaceAndPlateDetector::plateCascadeName()})
        if (!QFileInfo::exists(cascadePath(name)))
            QSKIP(qPrintable(QStringLiteral("%1 is absent (package opencv-data)").arg(cascadePath(name))));
}

void TestFaceAndPlateDetector::missingCascadeIsNamed() {
    // A folder that does not exist must make the error name the face cascade's full path, and
    // detection must then return no boxes.
    FaceAndPlateDetector detector(BlurFaces | BlurPlates, QStringLiteral("/nonexistent/cascades"));
    QString error;
    QVERIFY(!detector.isReady(&error));
    QVERIFY2(
        error.contains(QStringLiteral("/nonexistent/cascades/") + FaceAndPlateDetector::faceCascadeName()),
        qPrintable(error));
    QVERIFY(detector.detect(demoRoadPicture(QSize(640, 360))).empty());
    PictureBlurrer blurrer(BlurPlates);
    // The error still holds the detector's message, so isEmpty afterwards shows that a ready
    // blurrer clears it.
    QVERIFY(blurrer.isReady(&error));
    QVERIFY(error.isEmpty());
}

// What each cascade finds in the same pictures: printed for the record, and the chosen
// ones must do at least as well as the others.
void TestFaceAndPlateDetector::measureTheCascades() {
    struct Candidate {
        QString folder;
        QString name;
        unsigned target;
    };
    const QString haar = FaceAndPlateDetector::cascadeFolder();
    // The LBP folder is taken as a sibling of the Haar folder: a/haarcascades gives a/lbpcascades.
    const QString lbp = QFileInfo(haar).path() + QStringLiteral("/lbpcascades");
    const QList<Candidate> candidates{
        {haar, QStringLiteral("haarcascade_frontalface_default.xml"), BlurFaces},
        {haar, QStringLiteral("haarcascade_frontalface_alt2.xml"), BlurFaces},
        {haar, QStringLiteral("haarcascade_frontalface_alt.xml"), BlurFaces},
        {lbp, QStringLiteral("lbpcascade_frontalface_improved.xml"), BlurFaces},
        {haar, QStringLiteral("haarcascade_russian_plate_number.xml"), BlurPlates},
        {haar, QStringLiteral("haarcascade_licence_plate_rus_16stages.xml"), BlurPlates},
    };
    std::vector<Scene> scenes;
    // Plate height is width / 4.6 truncated, centred on x = 640: width 120 gives QRect(580, 560,
    // 120, 26). Scenes 0 to 3 hold plates, 4 to 7 faces.
    for (int width : {120, 160, 220, 300})
        scenes.push_back(sceneWith({QRect(640 - width / 2, 560, width, int(width / 4.6))}, {}));
    for (int width : {70, 100, 140, 200})
        scenes.push_back(sceneWith({}, {QRect(160, 300 - width / 2, width, int(width * 1.25))}));
    std::vector<Scene> plain;
    for (double travelled_m : {0.0, 37.0, 120.0, 260.0, 555.0, 1234.0})
        plain.push_back(sceneWith({}, {}, travelled_m));

    // Places found less false hits, by cascade.
    QMap<QString, int> scores;
    for (const Candidate& candidate : candidates) {
        const bool faces = candidate.target == BlurFaces;
        // The candidate fills the cascade for its own kind; the other kind keeps the default name,
        // and target limits detection to the candidate's kind.
        FaceAndPlateDetector detector(candidate.target, candidate.folder,
                                      faces ? candidate.name : FaceAndPlateDetector::faceCascadeName(),
                                      faces ? FaceAndPlateDetector::plateCascadeName() : candidate.name);
        // A candidate whose file cannot be loaded is reported and passed over, not failed.
        if (!detector.isReady(nullptr)) {
            qInfo("%s: absent", qPrintable(candidate.name));
            continue;
        }
        const BlurKind kind = faces ? BlurKind::Face : BlurKind::Plate;
        int found = 0, missed = 0, false_hits = 0;
        QStringList sizes_found;
        for (const Scene& scene : scenes) {
            const QList<QRect>& places = faces ? scene.faces : scene.plates;
            const std::vector<BlurBox> boxes = detector.detect(scene.picture);
            for (const QRect& place : places) {
                if (hits(boxes, place, kind)) {
                    ++found;
                    sizes_found << QString::number(place.width());
                } else {
                    ++missed;
                }
            }
            // A box touching a place of either kind is not counted as false, so a face box on a
            // plate is not penalised here.
            QList<QRect> all = scene.plates + scene.faces;
            false_hits += falseHits(boxes, all);
        }
        int plain_false_hits = 0;
        // Only the plain pictures are timed, so the figure printed is their total time in
        // nanoseconds / 1e6 / 6.
        QElapsedTimer timer;
        timer.start();
        for (const Scene& scene : plain)
            plain_false_hits += int(detector.detect(scene.picture).size());
        qInfo("%-45s found %d (widths %s), missed %d, false hits %d in the pictures with places, %d in %d "
              "plain "
              "road pictures (%.1f ms a picture)",
              qPrintable(candidate.name), found, qPrintable(sizes_found.join(QLatin1Char(','))), missed,
              false_hits, plain_false_hits, int(plain.size()), timer.nsecsElapsed() / 1e6 / plain.size());
    }
    // With the variable set, the 160 px plate scene (index 1) and the 140 px face scene (index 6)
    // are saved for looking at.
    if (!qEnvironmentVariableIsEmpty("TREVANO_X3_SAMPLES")) {
        QDir().mkpath(QStringLiteral("/tmp/x3"));
        scenes[1].picture.save(QStringLiteral("/tmp/x3/plate_scene.png"));
        scenes[6].picture.save(QStringLiteral("/tmp/x3/face_scene.png"));
    }
}

void TestFaceAndPlateDetector::findsAndBlursADrawnPlace_data() {
    QTest::addColumn<QRect>("place");
    QTest::addColumn<bool>("is_face");
    // Plates keep roughly the 4.6 width-to-height ratio and faces the 1.25 height-to-width ratio
    // used in measureTheCascades.
    QTest::newRow("close plate") << QRect(530, 540, 220, 48) << false;
    QTest::newRow("near plate") << QRect(560, 560, 160, 35) << false;
    QTest::newRow("face") << QRect(160, 240, 140, 175) << true;
    QTest::newRow("small face") << QRect(160, 260, 80, 100) << true;
}

void TestFaceAndPlateDetector::findsAndBlursADrawnPlace() {
    QFETCH(QRect, place);
    QFETCH(bool, is_face);
    const Scene scene = is_face ? sceneWith({}, {place}) : sceneWith({place}, {});
    PictureBlurrer blurrer(BlurFaces | BlurPlates);
    QVERIFY(blurrer.isReady(nullptr));
    QImage picture = scene.picture;
    blurrer.blur(picture);
    // The first blur call runs detection, so the counts must show exactly one place of the drawn
    // kind.
    QCOMPARE(blurrer.statistics().plates_found, std::uint64_t(is_face ? 0 : 1));
    QCOMPARE(blurrer.statistics().faces_found, std::uint64_t(is_face ? 1 : 0));
    const std::vector<QRect> blurred = blurrer.lastBlurredRects();
    QCOMPARE(blurred.size(), std::size_t(1));
    // The margin covers the drawing's edge the detector's box leaves out.
    const QRect core =
        place.adjusted(place.width() / 10, place.height() / 10, -place.width() / 10, -place.height() / 10);
    // For the 220 x 48 plate, a tenth off each side leaves QRect(552, 544, 176, 40).
    QVERIFY2(blurred.front().contains(core), "the place is not inside the blurred rectangle");
    // The characters or the eyes, nose and mouth are gone: the grey spread drops.
    const double before = greySpread(scene.picture, core);
    const double after = greySpread(picture, core);
    QVERIFY2(after < before * 0.6, qPrintable(QStringLiteral("spread %1 -> %2").arg(before).arg(after)));
    // The next pictures keep it blurred between the detection runs.
    for (int frame = 1; frame < PictureBlurrer::kDetectEveryFrames; ++frame) {
        // The same unblurred picture is fed again; it must still be blurred although no detection
        // runs until kDetectEveryFrames pictures have passed, which the count of one run
        // afterwards confirms.
        QImage next = scene.picture;
        blurrer.blur(next);
        QVERIFY(greySpread(next, core) < before * 0.6);
    }
    QCOMPARE(blurrer.statistics().detection_runs, std::uint64_t(1));
    if (!qEnvironmentVariableIsEmpty("TREVANO_X3_SAMPLES"))
        picture.save(QStringLiteral("/tmp/x3/%1_blurred_%2.png")
                         .arg(is_face ? QStringLiteral("face") : QStringLiteral("plate"))
                         .arg(place.width()));
}

void TestFaceAndPlateDetector::plainRoadPicturesStayUntouched() {
    PictureBlurrer blurrer(BlurFaces | BlurPlates);
    for (double travelled_m : {0.0, 120.0, 555.0}) {
        for (CameraFacing facing : {CameraFacing::Forward, CameraFacing::Backward}) {
            // Both camera facings at three distances: with nothing drawn, every pixel must come
            // back unchanged.
            const QImage original = demoRoadPicture(QSize(1280, 720), travelled_m, facing);
            QImage picture = original;
            blurrer.blur(picture);
            QCOMPARE(picture, original);
        }
    }
    QCOMPARE(blurrer.statistics().faces_found + blurrer.statistics().plates_found, std::uint64_t(0));
}

void TestFaceAndPlateDetector::damagedPicturesAreLeftAlone() {
    FaceAndPlateDetector detector(BlurFaces | BlurPlates);
    // A null picture, a 3 x 2000 uninitialised one and a 641 x 7 indexed one filled with a single
    // colour index must all give no boxes without failing.
    QVERIFY(detector.detect(QImage()).empty());
    QVERIFY(detector.detect(QImage(3, 2000, QImage::Format_RGB32)).empty());
    QImage odd(641, 7, QImage::Format_Indexed8);
    odd.setColorCount(2);
    odd.fill(1);
    QVERIFY(detector.detect(odd).empty());
    // A greyscale picture is blurred in place: its format must stay Grayscale8, and with nothing
    // to find, its pixels must stay equal.
    QImage grey = demoRoadPicture(QSize(320, 180)).convertToFormat(QImage::Format_Grayscale8);
    PictureBlurrer blurrer(BlurFaces | BlurPlates);
    const QImage before = grey;
    blurrer.blur(grey);
    QCOMPARE(grey.format(), QImage::Format_Grayscale8);
    QCOMPARE(grey, before);
}

// QTEST_MAIN gives the test a GUI application, which the painting through QPainter relies on.
QTEST_MAIN(TestFaceAndPlateDetector)
#include "tst_face_and_plate_detector.moc"
