/*
 * A Qt Test suite for the screen-print window and its controller. Each test builds scripted
 * dialogs, a test report source (or a bare main window feeding a MainWindowReportSource), the
 * window and the controller, then presses the capture button. It checks the filled window, picture
 * shapes, saved file names and formats, where the red time stamp falls, and the PDF report page.
 * It also checks that failed writes keep earlier files, that the speed appears in the chosen unit,
 * and how maps arriving early, late or never are handled. The helpers above the class scan pixels
 * for red or differing areas and build recorder-style pictures and solid-colour maps. initTestCase
 * must run first so the speed-unit setting lands in a throwaway folder.
 */
#include "ColourArea.h"
#include "PdfProbe.h"
#include "ReportTestSource.h"
#include "ScriptedUserDialogs.h"

#include "core/library/AtomicFile.h"
#include "core/recording/DashcamSceneRenderer.h"
#include "core/reports/ReportFileError.h"
#include "core/sensor/ReadoutText.h"
#include "gui/app/AppState.h"
#include "gui/playback/VideoView.h"
#include "gui/reports/MainWindowReportSource.h"
#include "gui/reports/ScreenPrintController.h"
#include "gui/reports/ScreenPrintWindow.h"
#include "gui/sensor/SensorDisplayController.h"
#include "gui/sensor/SpeedUnitSetting.h"
#include "render/reports/ReportRenderer.h"
#include "ui_ScreenPrintWindow.h"

#include <QImageReader>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace trevano;

namespace {

using trevano::test::aspect;
using trevano::test::colourArea;

// Counts the strongly red pixels inside an area. QRect's bottom() and right() are inclusive, so
// every pixel of the area is visited. The thresholds match redArea's, so the two helpers agree on
// what the stamp's red is: QColor(200, 40, 40) counts, QColor(200, 100, 40) does not.
int redPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour(image.pixel(x, y));
            // A grey pixel has equal red, green and blue, so it can never pass this test. On the
            // recorder's grey pictures, any red found can only come from the stamp.
            if (colour.red() > 150 && colour.green() < 90 && colour.blue() < 90)
                ++count;
        }
    return count;
}

// Returns the file's first two bytes, or an empty array when the file cannot be opened, so a
// missing file simply fails the comparison with "BM".
QByteArray fileStart(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
}

// Where the time stamp lies in a picture: the panel's time, in the top right corner.
QRect stampArea(const QImage& picture) {
    // The area is asked for with the panel time text the test source and the test main window
    // carry, so its width fits that exact string.
    return ScreenPrintWindow::timeStampArea(picture.size(), QStringLiteral("2014-10-23 08:12:05"));
}

// A picture as the recorder makes it, in grey (its brightness plane), with its caption
// and date burnt in.
QImage recorderPicture(const QSize& size, const QString& caption, const QDateTime& clock) {
    // Builds a 4:2:0 layout: a full-size brightness plane and two quarter-size colour planes. For
    // 500x376 that is 188000 bytes of brightness and 250 * 188 = 47000 bytes for each colour
    // plane. Every size used here is even, so the halving drops no row or column.
    std::vector<std::uint8_t> y(size_t(size.width() * size.height()));
    std::vector<std::uint8_t> u(size_t(size.width() / 2 * (size.height() / 2)));
    std::vector<std::uint8_t> v(u.size());
    YuvPicture planes;
    planes.planes[0] = y.data();
    planes.planes[1] = u.data();
    planes.planes[2] = v.data();
    // The brightness stride equals the width, so rows are packed, matching the bytes-per-line the
    // QImage below is given.
    planes.strides[0] = size.width();
    planes.strides[1] = planes.strides[2] = size.width() / 2;
    planes.width = size.width();
    planes.height = size.height();
    // The scene renderer writes its picture, caption and clock into the three planes; only the
    // brightness plane is read back.
    DashcamSceneRenderer(size.width(), size.height(), CameraFacing::Forward, caption)
        .render(planes, 120, 31, clock);
    // This QImage constructor wraps y's buffer without copying it. convertToFormat returns an
    // independent image, which is what keeps the result valid after y is freed on return.
    return QImage(y.data(), size.width(), size.height(), size.width(), QImage::Format_Grayscale8)
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels where two pictures differ.
QRect differences(const QImage& a, const QImage& b) {
    // Starts as a null rectangle. Uniting a null rectangle with a 1x1 one yields that 1x1, so the
    // result is the bounding box of all differing pixels, or empty when the pictures match. Both
    // pictures must be the same size.
    QRect found;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                found |= QRect(x, y, 1, 1);
    return found;
}

// The smallest rectangle holding every red pixel.
QRect redArea(const QImage& image) {
    // Grows from a null rectangle like differences, so an image with no red gives an empty
    // rectangle.
    QRect found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour(image.pixel(x, y));
            if (colour.red() > 150 && colour.green() < 90 && colour.blue() < 90)
                found |= QRect(x, y, 1, 1);
        }
    return found;
}

// The map the tests hand out: one colour no view or page decoration has.
const QColor kMapColour(230, 0, 230);

// A solid fill in kMapColour, so colourArea can locate the map wherever the window or page draws
// it.
QImage mapPicture(const QSize& size) {
    QImage map(size, QImage::Format_RGB32);
    map.fill(kMapColour);
    return map;
}

// pdfimages' "-list" columns for a picture of that size.
QString listedSize(const QSize& size) {
    // Right-aligns the width in four characters and the height in five, each followed by a space.
    // For 500x375 this gives " 500   375 ", the same text imageReportPage searches for.
    return QStringLiteral("%1 %2 ").arg(size.width(), 4).arg(size.height(), 5);
}

// The first page of a report drawn at 72 dpi, where a pixel is a point.
QImage pageAt72Dpi(const ReportDocument& document) {
    // At 72 dpi one pixel is one point, so pixel heights convert to millimetres by multiplying by
    // 25.4 / 72.
    return ReportRenderer::pagePicture(document.pages.first(), 72);
}

} // namespace

class TestScreenPrint : public QObject {
    Q_OBJECT

private:
    // The members are built in declaration order: the dialogs and the source exist before the
    // window and the controller that hold references to them, and they are destroyed after. The
    // constructor presses capture once, so every test starts from a filled window and one source
    // read. A test that changes the source must press again.
    struct Fixture {
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        ScreenPrintWindow window{nullptr, dialogs};
        ScreenPrintController controller{window, source, dialogs};
        QTemporaryDir out;
        // Because of this press, counters on the source already stand at one when a test body
        // begins.
        Fixture() { controller.btnMImagePrintClick(); }
        QString path(const QString& name) const { return QDir(out.path()).filePath(name); }
    };

    // Lives for the whole run, so the settings paths set in initTestCase stay valid for every
    // test.
    QTemporaryDir settings_dir_;

private slots:
    void initTestCase() {
        // The settings of this run (the speed unit) live in a folder of their own.
        QVERIFY(settings_dir_.isValid());
        // Both the native and the INI format are redirected for the user scope. A default
        // QSettings() uses the native format, and it is constructed only later, inside the speed
        // tests.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings_dir_.path());
    }

    // Checks the first capture: the window is shown modally through the dialog seam, the pictures
    // are the source's converted to RGB32, the panel fields hold the source's values, the speed
    // reads 31 mph, and the size is fixed.
    void captureFillsTheWindowAndShowsItModally() {
        Fixture f;
        // Exactly one modal dialog was recorded, the window itself, from the Fixture's single
        // press.
        QCOMPARE(f.dialogs.modal_dialogs, QList<QDialog*>{&f.window});
        QCOMPARE(f.window.frontPicture(), f.source.front.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(f.window.rearPicture(), f.source.rear.convertToFormat(QImage::Format_RGB32));
        auto& ui = f.window.ui();
        QCOMPARE(test::panelFieldTexts(ui), test::firstPanelTexts(QStringLiteral("31")));
        QCOMPARE(ui.lblSpeedUnit->text(), QStringLiteral("mph"));
        QVERIFY(ui.edtGX->isReadOnly());
        QCOMPARE(f.window.size(), QSize(822, 441));
    }

    // Positions are written with every digit they have: each field is wide enough for the
    // longest of them in its own font, nothing is cut off at either end.
    // A 16:9 front view and a 4:3 rear view each keep their shape in the window, in the
    // saved files and on the printed page; nothing is stretched to its box.
    void picturesKeepTheirShape() {
        // Paints a 16:9 red front view and a 4:3 blue rear view, so each can be found by its
        // colour.
        Fixture f;
        f.source.front = test::paintedView(QSize(1280, 720), QColor(200, 40, 40), QStringLiteral("FRONT"));
        f.source.rear = test::paintedView(QSize(640, 480), QColor(40, 40, 200), QStringLiteral("REAR"));
        // A second press picks up the new views; the Fixture's press used the source's defaults.
        f.controller.btnMImagePrintClick();
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        // The grab is taken only after the window is exposed, so the layout and the scaled
        // pictures are final.
        const QImage window = f.window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // When TREVANO_SCREENSHOT_DIR is set, the grab is also saved there for a look by eye; the
        // test does not depend on it.
        if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
            window.save(QDir(folder).filePath(QStringLiteral("screen-print-shapes.png")));
        const QRect front = colourArea(window, QColor(200, 40, 40), 30);
        const QRect rear = colourArea(window, QColor(40, 40, 200), 30);
        QVERIFY(!front.isEmpty() && !rear.isEmpty());
        // The measured box must lie within 0.05 of 16/9. For example, a 500x281 area gives 1.779
        // against 1.778. On failure the message prints the measured ratio.
        QVERIFY2(qAbs(aspect(QSizeF(front.size())) - 16.0 / 9.0) < 0.05,
                 qPrintable(QString::number(aspect(QSizeF(front.size())))));
        QVERIFY2(qAbs(aspect(QSizeF(rear.size())) - 4.0 / 3.0) < 0.05,
                 qPrintable(QString::number(aspect(QSizeF(rear.size())))));
        // Inside its box, not past it.
        QVERIFY(f.window.ui().imgCaptureMain->geometry().contains(front));

        // The saved files are the pictures as taken.
        f.dialogs.file_answers << f.path(QStringLiteral("shot.jpg"));
        f.dialogs.selected_filter_answers << QStringLiteral("JPEG Image File (*.jpg)");
        f.window.ui().btnSPSaveImage->click();
        // QImageReader::size reads the header only, so the check is cheap and shows the files were
        // saved at the source's own resolution.
        QCOMPARE(QImageReader(f.path(QStringLiteral("shot_1.jpg"))).size(), QSize(1280, 720));
        QCOMPARE(QImageReader(f.path(QStringLiteral("shot_2.jpg"))).size(), QSize(640, 480));

        // The printed page.
        const QString pdf = f.path(QStringLiteral("shapes.pdf"));
        // Renders the window's report document to a PDF, then rasterises its first page to find
        // both pictures by colour again; the tolerance here is 0.06.
        ReportRenderer::savePdf(pdf, f.window.reportDocument());
        const QImage page = test::pdfPageImage(pdf, 1, 60);
        const QRect printed_front = colourArea(page, QColor(200, 40, 40), 40);
        const QRect printed_rear = colourArea(page, QColor(40, 40, 200), 40);
        QVERIFY(!printed_front.isEmpty() && !printed_rear.isEmpty());
        QVERIFY(qAbs(aspect(QSizeF(printed_front.size())) - 16.0 / 9.0) < 0.06);
        QVERIFY(qAbs(aspect(QSizeF(printed_rear.size())) - 4.0 / 3.0) < 0.06);
    }

    // Three rows: a value with a repeating third of a minute, values with seventeen significant
    // digits near the ends of the ranges, and a German locale that writes a decimal comma.
    void positionFieldsShowTheWholeValue_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("thirds of a minute") << 37.5663 << 126.6329666666667 << QLocale::c();
        QTest::newRow("seventeen digits") << -89.99999999999997 << -179.99999999999997 << QLocale::c();
        QTest::newRow("decimal comma")
            << -33.86881666666667 << -151.20929999999998 << QLocale(QLocale::German, QLocale::Germany);
    }
    // This builds the window by hand instead of using the Fixture, so the locale can be set before
    // the controller fills the fields.
    void positionFieldsShowTheWholeValue() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QLocale, locale);
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        source.panel.latitude = latitude;
        source.panel.longitude = longitude;
        ScreenPrintWindow window(nullptr, dialogs);
        window.setLocale(locale);
        ScreenPrintController(window, source, dialogs).btnMImagePrintClick();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (QLineEdit* field : {window.ui().edtLatitude, window.ui().edtLongitude}) {
            // Builds the frame option with the same frame width, mid-line width and sunken state a
            // QLineEdit uses for itself, so the style reports the same contents rectangle the
            // field draws its text in.
            QStyleOptionFrame option;
            option.initFrom(field);
            option.rect = field->rect();
            option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
            option.midLineWidth = 0;
            option.state |= QStyle::State_Sunken;
            // QLineEdit keeps two more pixels free on either side of its text.
            const int room =
                field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() - 2 * 2;
            // The full text's advance in the field's own font must fit the room. The failure
            // message names the field, its text and both widths.
            const int needed = QFontMetrics(field->font()).horizontalAdvance(field->text());
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                                                    .arg(field->objectName(), field->text())
                                                    .arg(needed)
                                                    .arg(room)));
        }
        // The fields to their right moved along and still lie clear of them.
        const auto& ui = window.ui();
        // The casts give the initialiser list a single element type, QWidget*; otherwise a QLabel*
        // and a QLineEdit* could not form one list.
        for (QWidget* right : {static_cast<QWidget*>(ui.lblDate), static_cast<QWidget*>(ui.edtDate)})
            QVERIFY(!right->geometry().intersects(ui.edtLatitude->geometry()));
    }

    // With a German locale, the source's default latitude is written with a comma as the decimal
    // mark and a hemisphere suffix: "37,566535-N".
    void decimalCommaLocaleWritesPositionsWithComma() {
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        ScreenPrintWindow window(nullptr, dialogs);
        window.setLocale(QLocale(QLocale::German, QLocale::Germany));
        ScreenPrintController(window, source, dialogs).btnMImagePrintClick();
        QCOMPARE(window.ui().edtLatitude->text(), QStringLiteral("37,566535-N"));
    }

    // Each row gives the chosen name, the chosen filter, the two expected file names and the
    // format the content must have.
    void saveImageNamesAndFormats_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("rear");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("jpeg") << "shot.jpg"
                              << "JPEG Image File (*.jpg)"
                              << "shot_1.jpg"
                              << "shot_2.jpg" << QByteArray("jpeg");
        // A name without an extension gets ".jpg" added before the _1 and _2 suffixes.
        QTest::newRow("no extension gets jpg") << "shot"
                                               << "JPEG Image File (*.jpg)"
                                               << "shot_1.jpg"
                                               << "shot_2.jpg" << QByteArray("jpeg");
        QTest::newRow("bitmap") << "shot.bmp"
                                << "Bitmaps (*.bmp)"
                                << "shot_1.bmp"
                                << "shot_2.bmp" << QByteArray("bmp");
        // The filter decides the format, whatever the extension.
        QTest::newRow("bitmap named jpg") << "shot.jpg"
                                          << "Bitmaps (*.bmp)"
                                          << "shot_1.jpg"
                                          << "shot_2.jpg" << QByteArray("bmp");
        // Only the last dot starts the extension, so the suffix goes after "trip.2014.10".
        QTest::newRow("dots in the name") << "trip.2014.10.jpg"
                                          << "JPEG Image File (*.jpg)"
                                          << "trip.2014.10_1.jpg"
                                          << "trip.2014.10_2.jpg" << QByteArray("jpeg");
    }
    // The save goes through a real mouse click on the button, with the file name and filter
    // answers queued beforehand.
    void saveImageNamesAndFormats() {
        QFETCH(QString, chosen);
        QFETCH(QString, filter);
        QFETCH(QString, front);
        QFETCH(QString, rear);
        QFETCH(QByteArray, format);
        Fixture f;
        f.dialogs.file_answers << f.path(chosen);
        f.dialogs.selected_filter_answers << filter;
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        // The request lists both filters, JPEG first, separated by ";;".
        QCOMPARE(f.dialogs.file_requests.last().filter,
                 QStringLiteral("JPEG Image File (*.jpg);;Bitmaps (*.bmp)"));
        // The directory listing is sorted by name, so exactly the front and the rear files must be
        // present, in that order, with nothing else left behind.
        QCOMPARE(QDir(f.out.path()).entryList(QDir::Files), (QStringList{front, rear}));
        for (const QString& name : {front, rear}) {
            QImageReader reader(f.path(name));
            // Setting this makes the reader judge the format by the file's bytes and not its
            // extension, which the "bitmap named jpg" row depends on.
            reader.setDecideFormatFromContent(true);
            QCOMPARE(reader.format(), format);
            const QImage saved = reader.read();
            // 500x375 is the size of the test source's views; the saved files keep it, and each
            // carries the stamp.
            QCOMPARE(saved.size(), QSize(500, 375));
            QVERIFY(redPixels(saved, stampArea(saved)) > 20);
        }
        // Both bitmap rows, including "bitmap named jpg", take this branch; saving JPEG shows no
        // message at all.
        if (format == "bmp") {
            QCOMPARE(fileStart(f.path(front)), QByteArray("BM"));
            // The two plain messages: the folder with its separator, then the name.
            QCOMPARE(f.dialogs.messages.size(), 2);
            QCOMPARE(f.dialogs.messages[0].kind, MessageKind::Plain);
            QCOMPARE(f.dialogs.messages[0].text, QDir::toNativeSeparators(f.out.path()) + QDir::separator());
            // completeBaseName drops only the last extension, so "shot.bmp" and "shot.jpg" both
            // give "shot".
            QCOMPARE(f.dialogs.messages[1].text, QFileInfo(chosen).completeBaseName());
        } else {
            QVERIFY(f.dialogs.messages.isEmpty());
        }
    }

    // Checks that the stamp is drawn on every press, even a cancelled one, that it touches only
    // the top of the picture, and that a new capture starts clean.
    void stampStaysAndIsDrawnOnEveryPress() {
        Fixture f;
        const QImage before = f.window.frontPicture();
        // A fresh capture has no red at all in the stamp's area.
        QCOMPARE(redPixels(before, stampArea(before)), 0);
        // Cancelled: the stamp is there all the same, in both pictures, and nothing is written.
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        const QImage once = f.window.frontPicture();
        // Both the front and the rear pictures are checked, since the stamp goes on each.
        QVERIFY(redPixels(once, stampArea(once)) > 20);
        QVERIFY(redPixels(f.window.rearPicture(), stampArea(f.window.rearPicture())) > 20);
        QVERIFY(QDir(f.out.path()).entryList(QDir::Files).isEmpty());
        // Only the stamp's place changes.
        QCOMPARE(once.copy(0, 40, 500, 335), before.copy(0, 40, 500, 335));
        // A second press stamps the same place again.
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        const QImage twice = f.window.frontPicture();
        // Drawing red over red cannot lower the count, so the check is at least and not equal.
        QVERIFY(redPixels(twice, stampArea(twice)) >= redPixels(once, stampArea(once)));
        QCOMPARE(twice.copy(0, 40, 500, 335), before.copy(0, 40, 500, 335));
        // The stamp reads the panel's time at the press.
        QCOMPARE(f.source.panel_reads, 3);
        // A new capture replaces the stamped pictures.
        f.controller.btnMImagePrintClick();
        QCOMPARE(redPixels(f.window.frontPicture(), stampArea(f.window.frontPicture())), 0);
    }

    // The recorder burns its caption (FRONT, REAR) into the top left of each picture and
    // the date and speed along the bottom; the time stamp of "Save Image" lies clear of
    // both, inside the picture, at every resolution.
    void timeStampLeavesTheRecordersCaptionsFree_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("caption");
        QTest::newRow("640x480 FRONT") << QSize(640, 480) << QStringLiteral("FRONT");
        QTest::newRow("640x480 REAR") << QSize(640, 480) << QStringLiteral("REAR");
        QTest::newRow("500x376 FRONT") << QSize(500, 376) << QStringLiteral("FRONT");
        QTest::newRow("1280x720 FRONT") << QSize(1280, 720) << QStringLiteral("FRONT");
        QTest::newRow("1920x1080 REAR") << QSize(1920, 1080) << QStringLiteral("REAR");
    }
    // Finds the caption by rendering the same scene without a caption and taking the differing
    // pixels. It finds the date line by rendering with the clock moved on 11 hours and 47 seconds
    // (39647 s), so 08:12:05 becomes 19:12:52 and the changed digits show where the date is drawn.
    void timeStampLeavesTheRecordersCaptionsFree() {
        QFETCH(QSize, size);
        QFETCH(QString, caption);
        const QDateTime clock(QDate(2014, 10, 23), QTime(8, 12, 5));
        const QImage picture = recorderPicture(size, caption, clock);
        const QRect caption_area = differences(picture, recorderPicture(size, QString(), clock));
        const QRect date_area =
            differences(picture, recorderPicture(size, caption, clock.addSecs(3600 * 11 + 47)));
        QVERIFY(!caption_area.isEmpty());
        QVERIFY(!date_area.isEmpty());

        // The Fixture's press used the default views; setting the recorder picture as both views
        // and pressing again makes it the capture.
        Fixture f;
        f.source.front = picture;
        f.source.rear = picture;
        f.controller.btnMImagePrintClick();
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton); // cancelled: stamped all the same
        const QImage stamped = f.window.frontPicture();
        const QRect area = stampArea(stamped);
        // Every red pixel must lie inside the stamp's area; the grey recorder picture contributes
        // no red of its own.
        const QRect red = redArea(stamped);
        QVERIFY(!red.isEmpty());
        QVERIFY2(area.contains(red), qPrintable(QStringLiteral("red %1,%2 %3x%4 outside the stamp's area")
                                                    .arg(red.x())
                                                    .arg(red.y())
                                                    .arg(red.width())
                                                    .arg(red.height())));
        // The area must also lie inside the picture, and then clear of both the caption and the
        // date line.
        QVERIFY(stamped.rect().contains(area));
        QVERIFY2(!area.intersects(caption_area),
                 qPrintable(QStringLiteral("stamp at %1,%2 %3x%4 over the caption at %5,%6 %7x%8")
                                .arg(area.x())
                                .arg(area.y())
                                .arg(area.width())
                                .arg(area.height())
                                .arg(caption_area.x())
                                .arg(caption_area.y())
                                .arg(caption_area.width())
                                .arg(caption_area.height())));
        QVERIFY(!area.intersects(date_area));
        QCOMPARE(redPixels(stamped, caption_area), 0);
    }

    // "Save Image" over the real main window's parts: each view's picture is saved at the
    // size the player delivered it in (the recording's own resolution), not at the size
    // of the view on the screen.
    void savedPicturesKeepTheDeliveredResolution_data() {
        QTest::addColumn<QSize>("front_size");
        QTest::addColumn<QSize>("rear_size");
        QTest::newRow("720p and 360p") << QSize(1280, 720) << QSize(640, 360);
        QTest::newRow("1080p and 720p") << QSize(1920, 1080) << QSize(1280, 720);
    }
    // Builds a bare main window whose two VideoViews are smaller than the frames they are given:
    // 500x375 and 320x240, against frames of 1280x720 and more. The saved sizes show whether the
    // source takes the delivered frame or the view's size.
    void savedPicturesKeepTheDeliveredResolution() {
        QFETCH(QSize, front_size);
        QFETCH(QSize, rear_size);
        QWidget main;
        auto* front = new VideoView(&main);
        auto* rear = new VideoView(&main);
        front->setGeometry(0, 0, 500, 375);
        rear->setGeometry(500, 0, 320, 240);
        auto* gx = new QLabel(QStringLiteral("0.7087"), &main);
        auto* gy = new QLabel(QStringLiteral("-0.4252"), &main);
        auto* gz = new QLabel(QStringLiteral("1.0079"), &main);
        auto* time = new QLabel(QStringLiteral("2014-10-23 08:12:05"), &main);
        auto* chart = new QWidget(&main);
        AppState state;
        // The position callback returns a fixed position; the two null parts are left unset for
        // this test.
        MainWindowReportSource source(
            MainWindowReportParts{*front, *rear, *gx, *gy, *gz, *time, *chart, nullptr, nullptr,
                                  [] {
                                      return GpsSecondReadout::Position{37.525, -122.25};
                                  },
                                  state});
        // The window is shown and exposed before frames are presented, so the views are live when
        // presentFrame runs.
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QDateTime clock(QDate(2014, 10, 23), QTime(8, 12, 5));
        front->presentFrame(recorderPicture(front_size, QStringLiteral("FRONT"), clock), 5000);
        rear->presentFrame(recorderPicture(rear_size, QStringLiteral("REAR"), clock), 5000);

        ScriptedUserDialogs dialogs;
        ScreenPrintWindow window(nullptr, dialogs);
        ScreenPrintController controller(window, source, dialogs);
        controller.btnMImagePrintClick();
        QTemporaryDir out;
        dialogs.file_answers << QDir(out.path()).filePath(QStringLiteral("shot.jpg"));
        dialogs.selected_filter_answers << QStringLiteral("JPEG Image File (*.jpg)");
        QTest::mouseClick(window.ui().btnSPSaveImage, Qt::LeftButton);
        QCOMPARE(QImageReader(QDir(out.path()).filePath(QStringLiteral("shot_1.jpg"))).size(), front_size);
        QCOMPARE(QImageReader(QDir(out.path()).filePath(QStringLiteral("shot_2.jpg"))).size(), rear_size);
    }

    // The chosen folder does not exist, so the first write fails. Exactly one error message
    // follows, and it names shot_1.jpg.
    void writeFailureIsReported() {
        Fixture f;
        f.dialogs.file_answers << QStringLiteral("/no/such/folder/shot.jpg");
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().kind, MessageKind::Error);
        QVERIFY(f.dialogs.messages.first().text.contains(QLatin1String("shot_1.jpg")));
    }

    // For a full disk the message uses its own wording; for any other error it uses the system's
    // text for that error number, decoded from the local 8-bit encoding.
    void failedWritesKeepTheEarlierFiles_data() {
        QTest::addColumn<int>("error_number");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << ENOSPC << "the disk is full";
        QTest::newRow("file too large") << EFBIG << QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    // Saving over earlier pictures on a full card: the earlier pictures stay as they were
    // and the message names the file and the reason.
    void failedWritesKeepTheEarlierFiles() {
        QFETCH(int, error_number);
        QFETCH(QString, reason);
        Fixture f;
        const QByteArray earlier("earlier picture");
        for (const char* name : {"shot_1.jpg", "shot_2.jpg"}) {
            QFile file(f.path(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(earlier), earlier.size());
        }
        f.dialogs.file_answers << f.path(QStringLiteral("shot.jpg"));
        // Write failures are switched off again right after the click and before any check, so a
        // failing check cannot leave them on for the tests after it.
        AtomicFile::failWritesForTesting(error_number, 100);
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        AtomicFile::failWritesForTesting(0);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().kind, MessageKind::Error);
        const QString message = f.dialogs.messages.first().text;
        // The path in the message uses native separators, so the expected path is converted the
        // same way.
        QVERIFY2(message.contains(QDir::toNativeSeparators(f.path(QStringLiteral("shot_1.jpg")))),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        for (const char* name : {"shot_1.jpg", "shot_2.jpg"}) {
            QFile file(f.path(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), earlier);
        }
        // Listing hidden files too shows that no partial or temporary file was left beside the two
        // earlier ones.
        QCOMPARE(QDir(f.out.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"shot_1.jpg", "shot_2.jpg"}));
    }

    // The same for the report page saved as PDF.
    void failedPdfWriteKeepsTheEarlierFile() {
        Fixture f;
        const QString pdf = f.path(QStringLiteral("image-report.pdf"));
        const QByteArray earlier("%PDF-1.4 earlier report");
        {
            QFile file(pdf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(earlier), earlier.size());
        }
        // Failing writes are set up before rendering and turned off right after, before any check,
        // as in the image test.
        AtomicFile::failWritesForTesting(ENOSPC, 1000);
        QString message;
        try {
            ReportRenderer::savePdf(pdf, f.window.reportDocument());
        } catch (const ReportFileError& error) {
            message = error.message();
        }
        AtomicFile::failWritesForTesting(0);
        QVERIFY2(message.contains(QDir::toNativeSeparators(pdf)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("the disk is full")), qPrintable(message));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        // Only the earlier report is left in the folder, hidden files included.
        QCOMPARE(QDir(f.out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"image-report.pdf"});
    }

    // Saves the report as a PDF and checks that it is one A4 portrait page carrying the title, the
    // labels, the panel values and both pictures.
    void imageReportPage() {
        Fixture f;
        const QString pdf = f.path(QStringLiteral("image-report.pdf"));
        ReportRenderer::savePdf(pdf, f.window.reportDocument());
        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(test::isA4Portrait(pages.first()));
        const QString text = test::pdfText(pdf);
        for (const char* expected :
             {"Image Report", "Latitude", "37.566535-N", "Longitude", "126.977969-E", "Speed", "31 mph",
              "Time", "2014-10-23 08:12:05", "0.7087", "-0.4252", "1.0079"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        // A date and time written with slashes must appear somewhere on the page; the panel time
        // printed above uses dashes, so it cannot satisfy this pattern.
        QVERIFY(QRegularExpression(QStringLiteral("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}"))
                    .match(text)
                    .hasMatch());
        // Both pictures are on the page.
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // pdfimages lists each embedded image with its pixel size, so two 500x375 entries mean
        // both views are embedded at their own size.
        QCOMPARE(images.count(QLatin1String(" 500   375 ")), 2);
        // "Preview" goes through the dialog seam.
        QCOMPARE(f.dialogs.printPreviewTitleOf(
                     [&] { QTest::mouseClick(f.window.ui().btnSPPreview, Qt::LeftButton); }),
                 QStringLiteral("Image Report"));
    }

    // The speed over the real main window's speed display: the number in the unit the
    // user chose, with that unit beside it in the window and on the printed page.
    void speedIsPrintedInTheChosenUnit_data() {
        QTest::addColumn<QString>("unit"); // as kept in the settings; empty: never chosen
        QTest::addColumn<QString>("speed_text");
        QTest::addColumn<QString>("unit_label");
        QTest::newRow("never chosen") << QString() << "31"
                                      << "mph";
        QTest::newRow("mph") << "mph"
                             << "31"
                             << "mph";
        QTest::newRow("km/h") << "km/h"
                              << "50"
                              << "km/h"; // 27 knots: 50.004 km/h
    }
    // The setting is written or removed before anything loads it, so both the LCD text and the
    // window read the row's unit.
    void speedIsPrintedInTheChosenUnit() {
        QFETCH(QString, unit);
        QFETCH(QString, speed_text);
        QFETCH(QString, unit_label);
        if (unit.isEmpty())
            QSettings().remove(QLatin1String(SpeedUnitSetting::kKey));
        else
            QSettings().setValue(QLatin1String(SpeedUnitSetting::kKey), unit);
        QWidget main;
        auto* front = new VideoView(&main);
        auto* rear = new VideoView(&main);
        auto* gx = new QLabel(QStringLiteral("0.7087"), &main);
        auto* gy = new QLabel(QStringLiteral("-0.4252"), &main);
        auto* gz = new QLabel(QStringLiteral("1.0079"), &main);
        auto* time = new QLabel(QStringLiteral("2014-10-23 08:12:05"), &main);
        auto* chart = new QWidget(&main);
        // As the sensor display leaves it: the number in the chosen unit, the fix's knots
        // (and whole mph) beside it.
        auto* speed = new QLCDNumber(3, &main);
        // The whole-mph and knots values ride on the LCD as properties, and the display shows 27
        // knots converted to the loaded unit: 31 for mph, 50 for km/h.
        speed->setProperty(SensorDisplayController::kSpeedMphProperty, 31);
        speed->setProperty(SensorDisplayController::kSpeedKnotsProperty, 27.0);
        speed->display(*ReadoutText::wholeSpeed(27.0, SpeedUnitSetting::load()));
        AppState state;
        MainWindowReportSource source(
            MainWindowReportParts{*front, *rear, *gx, *gy, *gz, *time, *chart, nullptr, speed,
                                  [] {
                                      return GpsSecondReadout::Position{37.525, -122.25};
                                  },
                                  state});
        front->presentFrame(test::paintedView(QSize(320, 180), Qt::blue, QStringLiteral("FRONT")), 5000);
        rear->presentFrame(test::paintedView(QSize(320, 180), Qt::green, QStringLiteral("REAR")), 5000);

        ScriptedUserDialogs dialogs;
        ScreenPrintWindow window(nullptr, dialogs);
        ScreenPrintController controller(window, source, dialogs);
        controller.btnMImagePrintClick();
        // The window takes both the number and the unit label from the main window's speed display
        // and its setting.
        QCOMPARE(window.ui().edtSpeed->text(), speed_text);
        QCOMPARE(window.ui().lblSpeedUnit->text(), unit_label);
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("image-report.pdf"));
        ReportRenderer::savePdf(pdf, window.reportDocument());
        const QString text = test::pdfText(pdf);
        const QString printed = speed_text + QLatin1Char(' ') + unit_label;
        QVERIFY2(text.contains(printed), qPrintable(printed + QStringLiteral(" not in: ") + text));
        // Removes the key so later tests see the unit as never chosen.
        QSettings().remove(QLatin1String(SpeedUnitSetting::kKey));
    }

    // The map comes into the window's box beside the values and onto the page under the
    // two pictures, in its own shape, in the PDF as on the preview's page.
    void mapGoesIntoTheWindowAndThePage_data() {
        QTest::addColumn<QSize>("map_size");
        QTest::newRow("wide, as the information page shows it") << QSize(501, 223);
        QTest::newRow("square") << QSize(240, 240);
    }
    // Checks that a delivered map fills the window's box within the window, keeps its shape there
    // and on the page, and is embedded in the PDF at its own pixel size.
    void mapGoesIntoTheWindowAndThePage() {
        QFETCH(QSize, map_size);
        Fixture f;
        f.source.map = mapPicture(map_size);
        f.controller.btnMImagePrintClick();
        // The Fixture's press plus this one make two requests.
        QCOMPARE(f.source.map_requests, 2); // one per press
        QCOMPARE(f.window.mapState(), ScreenPrintWindow::MapState::Shown);
        QCOMPARE(f.window.mapPicture(), f.source.map);

        // The window: the box lies clear of every other control, inside the window, and
        // shows the map in its shape.
        auto& ui = f.window.ui();
        QVERIFY(f.window.rect().contains(ui.imgMap->geometry()));
        // Only direct children are compared, so the box is tested against the window's own
        // controls and not against their inner parts.
        for (QWidget* other : f.window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (other != ui.imgMap)
                QVERIFY2(!other->geometry().intersects(ui.imgMap->geometry()),
                         qPrintable(other->objectName()));
        const QPixmap shown = ui.imgMap->pixmap();
        QVERIFY(!shown.isNull());
        // If expanding the box's size by the pixmap's changes nothing, the pixmap is no wider and
        // no taller than the box.
        QVERIFY(ui.imgMap->contentsRect().size().expandedTo(shown.size()) ==
                ui.imgMap->contentsRect().size());
        // The shown ratio must stay within 3% of the map's own ratio; for 501x223 that ratio is
        // about 2.247.
        QVERIFY(qAbs(aspect(shown.size()) / aspect(map_size) - 1) < 0.03);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        const QImage window_picture = f.window.grab().toImage();
        const QRect map_in_window = colourArea(window_picture, kMapColour);
        QVERIFY(ui.imgMap->geometry().contains(map_in_window));
        // The drawn map may be one pixel narrower than the pixmap, to allow for rounding at its
        // edges.
        QVERIFY(map_in_window.width() >= shown.width() - 1);
        if (const QString folder = qEnvironmentVariable("TREVANO_KEEP_REPORTS"); !folder.isEmpty())
            window_picture.save(QDir(folder).filePath(QStringLiteral("screen-print-window.png")));

        // The page: front above rear above the map, the map in its shape.
        const QImage page = pageAt72Dpi(f.window.reportDocument());
        // These are the colours of the test source's front and rear views, found on the page drawn
        // at 72 dpi.
        const QRect front = colourArea(page, QColor(30, 60, 140));
        const QRect rear = colourArea(page, QColor(30, 120, 60));
        const QRect map = colourArea(page, kMapColour);
        QVERIFY(!front.isEmpty() && !rear.isEmpty() && !map.isEmpty());
        // Strict comparisons: front lies above rear, and rear above the map, with no overlap.
        QVERIFY(front.bottom() < rear.top());
        QVERIFY(rear.bottom() < map.top());
        QVERIFY2(qAbs(aspect(map.size()) / aspect(map_size) - 1) < 0.03,
                 qPrintable(QStringLiteral("map drawn %1 x %2").arg(map.width()).arg(map.height())));

        // The PDF holds it with both pictures.
        const QString pdf = f.path(QStringLiteral("image-report-map.pdf"));
        ReportRenderer::savePdf(pdf, f.window.reportDocument());
        // keepForInspection is given the PDF so it can be looked at after the run.
        test::keepForInspection(pdf);
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        // The map is embedded once at its own pixel size, beside the two views at 500x375.
        QCOMPARE(images.count(listedSize(QSize(500, 375))), 2);
        QCOMPARE(images.count(listedSize(map_size)), 1);
        QVERIFY(test::pdfText(pdf).contains(QLatin1String("Image Report")));
    }

    // A recording without a map: the window says so, the page has the two pictures at
    // their full size and no map; "Preview" works all the same.
    void withoutAMapThePageKeepsTwoPictures_data() {
        QTest::addColumn<bool>("map_fails");
        QTest::addColumn<test::ReportTestSource::MapDelivery>("delivery");
        QTest::addColumn<ScreenPrintWindow::MapState>("state");
        QTest::addColumn<QString>("box_text");
        QTest::newRow("cannot be drawn")
            << true << test::ReportTestSource::MapDelivery::AtOnce << ScreenPrintWindow::MapState::Unavailable
            << QStringLiteral("No GPS position");
        QTest::newRow("not come yet") << false << test::ReportTestSource::MapDelivery::Held
                                      << ScreenPrintWindow::MapState::Waiting << QString();
    }
    // Covers a map that fails and one that has not arrived yet; in both cases there is no map
    // picture or pixmap, and the box text differs between the two cases.
    void withoutAMapThePageKeepsTwoPictures() {
        QFETCH(bool, map_fails);
        QFETCH(test::ReportTestSource::MapDelivery, delivery);
        QFETCH(ScreenPrintWindow::MapState, state);
        QFETCH(QString, box_text);
        Fixture f;
        f.source.map_fails = map_fails;
        f.source.map_delivery = delivery;
        f.controller.btnMImagePrintClick();
        QCOMPARE(f.window.mapState(), state);
        QVERIFY(f.window.mapPicture().isNull());
        QVERIFY(f.window.ui().imgMap->pixmap().isNull());
        QCOMPARE(f.window.ui().imgMap->text(), box_text);

        const QImage page = pageAt72Dpi(f.window.reportDocument());
        // No map colour appears anywhere on the drawn page.
        QVERIFY(colourArea(page, kMapColour).isEmpty());
        // 105 mm high (the views are narrower than the box), as without any map.
        const QRect front = colourArea(page, QColor(30, 60, 140));
        // Converts the front picture's height in points to millimetres; for example, 298 points
        // give 105.1 mm, within 1.5 mm of 105.
        QVERIFY2(qAbs(front.height() * 25.4 / 72 - 105) < 1.5, qPrintable(QString::number(front.height())));
        const QString pdf = f.path(QStringLiteral("image-report-no-map.pdf"));
        ReportRenderer::savePdf(pdf, f.window.reportDocument());
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.count(listedSize(QSize(500, 375))), 2);
        // The -list output is two header lines plus one line per image, so four lines mean exactly
        // the two views.
        QCOMPARE(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2 + 2); // two header lines
        QCOMPARE(f.dialogs.printPreviewTitleOf(
                     [&] { QTest::mouseClick(f.window.ui().btnSPPreview, Qt::LeftButton); }),
                 QStringLiteral("Image Report"));
    }

    // The main window's map is drawn after the press, once the window is up: it arrives
    // into the open window and is printed.
    void mapArrivingAfterTheWindowShowsIsUsed() {
        // With posted delivery the map comes through the event loop after the press, so the window
        // waits until it is shown.
        Fixture f;
        f.source.map = mapPicture(QSize(501, 223));
        f.source.map_delivery = test::ReportTestSource::MapDelivery::Posted;
        f.controller.btnMImagePrintClick();
        QCOMPARE(f.window.mapState(), ScreenPrintWindow::MapState::Waiting);
        QVERIFY(f.window.ui().imgMap->pixmap().isNull());
        QVERIFY(f.window.ui().imgMap->text().isEmpty());
        f.window.show();
        // QTRY_COMPARE keeps running the event loop until the posted map has been delivered, or
        // fails on timeout.
        QTRY_COMPARE(f.window.mapState(), ScreenPrintWindow::MapState::Shown);
        QCOMPARE(f.window.mapPicture(), f.source.map);
        QVERIFY(!f.window.ui().imgMap->pixmap().isNull());
        QVERIFY(!colourArea(pageAt72Dpi(f.window.reportDocument()), kMapColour).isEmpty());
    }

    // A map arriving after a newer press belongs to other views and is dropped; one
    // arriving after the window is gone changes nothing and breaks nothing.
    void lateMapOfAnEarlierPressIsDropped() {
        // The Fixture's own press ran before delivery was set to Held, so only the two presses
        // below leave callbacks in held_maps.
        Fixture f;
        f.source.map_delivery = test::ReportTestSource::MapDelivery::Held;
        f.controller.btnMImagePrintClick();
        f.controller.btnMImagePrintClick();
        QCOMPARE(f.source.held_maps.size(), 2);
        const QImage earlier = mapPicture(QSize(300, 200));
        QImage later(QSize(400, 200), QImage::Format_RGB32);
        later.fill(Qt::yellow);
        // The first press's map comes while a newer press is pending, so it is ignored and the
        // window keeps waiting.
        f.source.held_maps[0](earlier);
        QCOMPARE(f.window.mapState(), ScreenPrintWindow::MapState::Waiting);
        QVERIFY(f.window.mapPicture().isNull());
        f.source.held_maps[1](later);
        QCOMPARE(f.window.mapPicture(), later);
        // Delivering the older map again, after the newer one, still does not replace it.
        f.source.held_maps[0](earlier);
        QCOMPARE(f.window.mapPicture(), later);
        // A new press forgets the earlier capture's map until its own comes.
        f.controller.btnMImagePrintClick();
        QCOMPARE(f.window.mapState(), ScreenPrintWindow::MapState::Waiting);
        QVERIFY(f.window.mapPicture().isNull());
        QVERIFY(f.window.ui().imgMap->pixmap().isNull());
        // The report page drawn now shows none of the dropped yellow map.
        QVERIFY(colourArea(pageAt72Dpi(f.window.reportDocument()), Qt::yellow).isEmpty());

        // Builds a separate window so it can be destroyed while its map is still held.
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        source.map_delivery = test::ReportTestSource::MapDelivery::Held;
        auto window = std::make_unique<ScreenPrintWindow>(nullptr, dialogs);
        {
            // The controller lives only in this block, so it is gone before the window is reset.
            ScreenPrintController controller(*window, source, dialogs);
            controller.btnMImagePrintClick();
        }
        window.reset();
        // Delivers the held map after the window and controller are gone. The test passes if this
        // call returns without crashing.
        source.held_maps.first()(earlier);
    }
};

// QTEST_MAIN supplies main, creating the application object these widget tests need and running
// every private slot in order.
QTEST_MAIN(TestScreenPrint)
#include "tst_screen_print.moc"
