#include "MovingPlaces.h"

#include "core/recording/RecordingWriter.h"
#include "export/ClipCompositor.h"
#include "export/FaceAndPlateDetector.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::CameraFacing)
Q_DECLARE_METATYPE(trevano::BlurKind)

// How much of the faces and plates of a recording the blurring covers, picture by picture
// and place by place. The recording is written here by the recorder's writer with faces and
// plates drawn by this test (MovingPlaces.h) moving across its front and rear pictures; the
// views are blurred at the size a side-by-side clip gives them.
class TestBlurCoverage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void coversTheKnownPlaces_data();
    void coversTheKnownPlaces();

private:
    QTemporaryDir m_folder;
    BlurCoverage m_front;
    BlurCoverage m_rear;
};

namespace {

constexpr int kSeconds = 12;
const QSize kFrontSize(1280, 720);
const QSize kRearSize(640, 360);

} // namespace

void TestBlurCoverage::initTestCase() {
    for (const QString& name :
         {FaceAndPlateDetector::faceCascadeName(), FaceAndPlateDetector::plateCascadeName()}) {
        const QString path = FaceAndPlateDetector::cascadeFolder() + QLatin1Char('/') + name;
        if (!QFileInfo::exists(path))
            QSKIP(qPrintable(QStringLiteral("%1 is absent (package opencv-data)").arg(path)));
    }
    QVERIFY(m_folder.isValid());
    RecordingRequest request;
    request.start_time = QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0));
    request.duration_s = kSeconds;
    request.front_width = kFrontSize.width();
    request.front_height = kFrontSize.height();
    request.rear_width = kRearSize.width();
    request.rear_height = kRearSize.height();
    request.picture_noise_level = 6;
    request.audio = AudioTrack::Absent;
    request.front_paint_over = [](std::int64_t picture, const YuvPicture& planes) {
        paintKnownPlaces(CameraFacing::Forward, picture, planes);
    };
    request.rear_paint_over = [](std::int64_t picture, const YuvPicture& planes) {
        paintKnownPlaces(CameraFacing::Backward, picture, planes);
    };
    const RecordingFiles files = RecordingWriter::writeRecording(m_folder.path(), request);
    QVERIFY2(files.ok(), qPrintable(files.error));

    const ClipCanvasLayout layout = ClipCompositor::sideBySide({kFrontSize, kRearSize}, 0);
    const std::uint32_t length_ms = kSeconds * 1000;
    QString error;
    QVERIFY2(measureBlurCoverage(ClipView{"front", {{files.front_path, length_ms}}, 0}, CameraFacing::Forward,
                                 kFrontSize, layout.placements[0].rect.size(), length_ms, m_front, &error),
             qPrintable(error));
    QVERIFY2(measureBlurCoverage(ClipView{"rear", {{files.rear_path, length_ms}}, 0}, CameraFacing::Backward,
                                 kRearSize, layout.placements[1].rect.size(), length_ms, m_rear, &error),
             qPrintable(error));
    for (const auto& [name, coverage] : {std::pair{"front", &m_front}, std::pair{"rear", &m_rear}}) {
        qInfo("%s faces: %s", name, qPrintable(BlurCoverage::describe(coverage->tally(BlurKind::Face))));
        qInfo("%s plates: %s", name, qPrintable(BlurCoverage::describe(coverage->tally(BlurKind::Plate))));
    }
}

// The least the blurring must cover: every place in every picture, as detection on every
// twelfth picture with the views' pictures waiting for two more runs covers them. The floor
// was lower when detection ran on every fourth picture without waiting: 307, 314, 314 and
// 303 of these 307, 316, 316 and 307 place-pictures, the first pictures of a place that
// appeared between two runs left out.
void TestBlurCoverage::coversTheKnownPlaces_data() {
    QTest::addColumn<CameraFacing>("view");
    QTest::addColumn<BlurKind>("kind");
    QTest::addColumn<int>("least_covered_pictures");
    QTest::addColumn<int>("least_found_places");
    QTest::newRow("front faces") << CameraFacing::Forward << BlurKind::Face << 307 << 2;
    QTest::newRow("front plates") << CameraFacing::Forward << BlurKind::Plate << 316 << 3;
    QTest::newRow("rear faces") << CameraFacing::Backward << BlurKind::Face << 316 << 3;
    QTest::newRow("rear plates") << CameraFacing::Backward << BlurKind::Plate << 307 << 2;
}

void TestBlurCoverage::coversTheKnownPlaces() {
    QFETCH(CameraFacing, view);
    QFETCH(BlurKind, kind);
    QFETCH(int, least_covered_pictures);
    QFETCH(int, least_found_places);
    const BlurCoverage::Tally tally = (view == CameraFacing::Forward ? m_front : m_rear).tally(kind);
    QVERIFY2(tally.place_pictures > 0, "the recording shows none of them");
    QVERIFY2(tally.covered_pictures >= least_covered_pictures, qPrintable(BlurCoverage::describe(tally)));
    QVERIFY2(tally.found_places >= least_found_places, qPrintable(BlurCoverage::describe(tally)));
}

QTEST_MAIN(TestBlurCoverage)
#include "tst_blur_coverage.moc"
