/*
 * Tests the event report from the first "Event Print" click to the printed pages. A Fixture wires
 * scripted dialogs, a test picture source, the report window, the capture window and the
 * controller, and opens the capture window through the controller. Each test adds captures by
 * clicking the capture window's add button, which takes front and rear pictures, panel values,
 * chart and map from the source into the report's collection. The tests then check the
 * collection's lists and captions, which capture fills the report's fields, and the rendered
 * document: a saved PDF's pages, text and picture counts, the printer path, the preview dialog's
 * placement, and whether pictures appear whole and upright.
 */
#include "ColourArea.h"
#include "PdfProbe.h"
#include "ReportTestSource.h"
#include "ScriptedUserDialogs.h"

#include "gui/reports/EventReportController.h"
#include "gui/reports/EventReportWindow.h"
#include "gui/reports/ImageCaptureWindow.h"
#include "gui/reports/ReportPreview.h"
#include "render/reports/EventReportLayout.h"
#include "render/reports/ReportRenderer.h"
#include "ui_EventReportWindow.h"
#include "ui_ImageCaptureWindow.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

using trevano::test::aspect;
using trevano::test::colourArea;

// Character 13, the carriage return, which separates the lines of a front picture's caption.
const QChar kCr(13);

// A recorder's 16:9 picture with a mark of its own colour in each corner, and its date
// and speed burnt in along the bottom as the recorder writes them.
const QColor kTopLeft(230, 30, 30);
const QColor kTopRight(30, 200, 60);
const QColor kBottomLeft(40, 60, 230);
const QColor kBottomRight(240, 220, 30);

// Each mark is a tenth of the picture in each direction, so a 1280 x 720 picture gets 128 x 72
// marks. The grey fill sets the marks apart from the background.
QImage cornerMarked(const QSize& size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(70, 70, 70));
    QPainter painter(&image);
    const QSize mark(size.width() / 10, size.height() / 10);
    painter.fillRect(QRect(QPoint(0, 0), mark), kTopLeft);
    painter.fillRect(QRect(QPoint(size.width() - mark.width(), 0), mark), kTopRight);
    painter.fillRect(QRect(QPoint(0, size.height() - mark.height()), mark), kBottomLeft);
    painter.fillRect(QRect(QPoint(size.width() - mark.width(), size.height() - mark.height()), mark),
                     kBottomRight);
    return image;
}

// Where the marked picture lies in a page or window picture, checked whole, upright and in
// its shape: every corner's mark is there, each in its corner.
QString wholeUprightPictureProblem(const QImage& page, double expected_aspect) {
    // Each mark is found by its own colour. An empty rectangle is read as that mark missing from
    // the page.
    const QRect top_left = colourArea(page, kTopLeft, 45);
    const QRect top_right = colourArea(page, kTopRight, 45);
    const QRect bottom_left = colourArea(page, kBottomLeft, 45);
    const QRect bottom_right = colourArea(page, kBottomRight, 45);
    if (top_left.isEmpty() || top_right.isEmpty() || bottom_left.isEmpty() || bottom_right.isEmpty())
        return QStringLiteral("a corner is missing (cut off)");
    // The mark centres are compared in pairs, left against right and top against bottom. A picture
    // turned by 90 or 180 degrees, or mirrored, puts at least one pair out of order.
    if (!(top_left.center().x() < top_right.center().x() &&
          top_left.center().y() < bottom_left.center().y() &&
          bottom_left.center().x() < bottom_right.center().x() &&
          top_right.center().y() < bottom_right.center().y()))
        return QStringLiteral("the corners are not where they belong (turned)");
    // The marks sit in the picture's corners, so the span from the top-left mark's corner to the
    // bottom-right mark's corner covers the whole picture.
    const QRect picture(top_left.topLeft(), bottom_right.bottomRight());
    const double shown = aspect(QSizeF(picture.size()));
    // The allowed error is 5% of the expected shape. For 16:9 (about 1.778), the measured shape
    // must lie between about 1.689 and 1.867.
    if (qAbs(shown - expected_aspect) > expected_aspect * 0.05)
        return QStringLiteral("shape %1 instead of %2").arg(shown).arg(expected_aspect);
    // An empty string means no problem. Callers use a non-empty result as the QVERIFY2 failure
    // message.
    return QString();
}

InformationPanelValues secondMoment() {
    return {QStringLiteral("-1.0000"),
            QStringLiteral("0.2000"),
            QStringLiteral("0.9921"),
            QStringLiteral("2014-10-23 08:12:09"),
            37.5671,
            126.9781,
            30.5}; // knots: 35 mph
}

// Number of pictures pdfimages lists on one page.
int picturesOnPage(const QString& pdf, int page) {
    const QString list = test::runTool(QStringLiteral("pdfimages"),
                                       {QStringLiteral("-list"), QStringLiteral("-f"), QString::number(page),
                                        QStringLiteral("-l"), QString::number(page), pdf});
    // For example, six output lines mean four pictures on that page.
    return int(list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2; // two header lines
}

} // namespace

class TestEventReport : public QObject {
    Q_OBJECT

private:
    // Members are built in declaration order. The dialogs and source therefore exist before the
    // windows, the capture window is given the report, and the controller is given the capture
    // window and the source.
    struct Fixture {
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        EventReportWindow report{nullptr, dialogs};
        ImageCaptureWindow capture{nullptr, dialogs, report};
        EventReportController controller{capture, source};
        QImage front1, rear1, front2, rear2;

        // The constructor clicks "Event Print" once, so every test starts with the capture window
        // open and the collection empty. front1 and rear1 keep the source's initial pictures
        // before twoCaptures replaces them.
        Fixture() {
            controller.btnMCaptureClick();
            front1 = source.front;
            rear1 = source.rear;
            // The size 500 x 375 lets the image list hold these pictures unchanged, which
            // twoCapturesInOrderAndAThirdRefused compares directly.
            front2 = test::paintedView(QSize(500, 375), QColor(140, 40, 40), QStringLiteral("FRONT 2"));
            rear2 = test::paintedView(QSize(500, 375), QColor(120, 100, 20), QStringLiteral("REAR 2"));
        }
        // Clicking the button goes through its signal, as a user's click would.
        void add() { QTest::mouseClick(capture.ui().btnAddImage, Qt::LeftButton); }
        // The second capture gets new pictures, panel values, chart and map, so tests can tell
        // which capture filled what.
        void twoCaptures() {
            add();
            source.front = front2;
            source.rear = rear2;
            source.panel = secondMoment();
            source.chart = test::paintedView(QSize(506, 45), Qt::yellow, QStringLiteral("later chart"));
            source.map = test::paintedView(QSize(501, 223), Qt::cyan, QStringLiteral("later map"));
            add();
        }
        EventCaptureCollection& collection() { return report.collection(); }
    };

private slots:
    void eventPrintShowsTheCaptureWindowEmpty() {
        Fixture f;
        QVERIFY(f.capture.isVisible());
        QVERIFY(!f.capture.isModal());
        QVERIFY(f.dialogs.modal_dialogs.isEmpty());
        // The capture window opens at this fixed size.
        QCOMPARE(f.capture.size(), QSize(249, 488));
        QVERIFY(f.collection().isEmpty());
        f.twoCaptures();
        // "Event Print" again empties everything.
        f.controller.btnMCaptureClick();
        // All three lists and the window's picture list are emptied, not only what the user sees.
        QVERIFY(f.collection().captureList().isEmpty());
        QVERIFY(f.collection().reportList().isEmpty());
        QVERIFY(f.collection().imageList().isEmpty());
        QCOMPARE(f.capture.ui().AdvSmoothImageListBox1->count(), 0);
    }

    // One capture adds a front and a rear picture. After two captures the collection holds four
    // pictures, and a third add is refused with an information message that changes no list.
    void twoCapturesInOrderAndAThirdRefused() {
        Fixture f;
        f.twoCaptures();
        const QList<QImage> expected{f.front1, f.rear1, f.front2, f.rear2};
        QCOMPARE(f.collection().captureList(), expected);
        QCOMPARE(f.collection().reportList().size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.collection().reportList()[i].picture, expected[i]);
            QCOMPARE(f.collection().imageList()[i], expected[i]); // already 500 x 375
        }
        QCOMPARE(f.capture.ui().AdvSmoothImageListBox1->count(), 4);
        QCOMPARE(f.report.ui().AdvSmoothImageListBox1->count(), 4);

        // Captions under the front pictures only, CR between the lines, values of each capture.
        const auto& items = f.collection().reportList();
        // Positions and speeds as the information panel writes them, the unit named.
        QCOMPARE(items[0].caption, QStringLiteral("Latitude:37.566535-N") + kCr + "Longitude:126.977969-E" +
                                       kCr + "Speed:31 mph" + kCr + "X:0.7087 Y:-0.4252 Z:1.0079");
        // The third item is the second capture's front picture, so its caption carries the values
        // from secondMoment.
        QCOMPARE(items[2].caption, QStringLiteral("Latitude:37.567100-N") + kCr + "Longitude:126.978100-E" +
                                       kCr + "Speed:35 mph" + kCr + "X:-1.0000 Y:0.2000 Z:0.9921");
        // Rear pictures carry no caption.
        QVERIFY(items[1].caption.isEmpty());
        QVERIFY(items[3].caption.isEmpty());

        f.add();
        QCOMPARE(f.dialogs.messageTexts(), QStringList{"Image 4 pictures"});
        QCOMPARE(f.dialogs.messages.first().kind, MessageKind::Information);
        QCOMPARE(f.collection().captureList().size(), 4);
        // The refused add leaves both lists at four.
        QCOMPARE(f.collection().imageList().size(), 4);
    }

    // Only the first capture after an empty collection writes the panel fields, chart and map into
    // the report window. Later captures add pictures only.
    void onlyTheFirstCaptureFillsTheReport() {
        Fixture f;
        const QImage first_chart = f.source.chart;
        const QImage first_map = f.source.map;
        f.twoCaptures();
        auto& ui = f.report.ui();
        QCOMPARE(test::panelFieldTexts(ui), test::firstPanelTexts(QStringLiteral("31 mph")));
        QCOMPARE(f.report.chartPicture(), first_chart);
        QCOMPARE(f.report.mapPicture(), first_map);
        // The source counts map requests. One request shows that the second capture asked for no
        // map.
        QCOMPARE(f.source.map_requests, 1);
        QVERIFY(!ui.imgGSensor->pixmap().isNull());
        QVERIFY(!ui.imgGoogl->pixmap().isNull());

        // Clear keeps the report's fields; the next capture is a first capture again.
        QTest::mouseClick(f.capture.ui().btnClearImage, Qt::LeftButton);
        QVERIFY(f.collection().captureList().isEmpty());
        // After Clear, the fields still hold the first capture's date.
        QCOMPARE(ui.edtDate->text(), QStringLiteral("2014-10-23 08:12:05"));
        // map_fails makes the source answer the next map request with no picture.
        f.source.map_fails = true;
        f.add();
        QCOMPARE(ui.edtDate->text(), QStringLiteral("2014-10-23 08:12:09"));
        QCOMPARE(f.report.chartPicture(), f.source.chart);
        // No map this time (no position): the earlier capture's map, of another place,
        // is not shown beside these values; the box says why, without a message.
        QVERIFY(f.report.mapPicture().isNull());
        // The map's label shows the notice text instead of a picture.
        QCOMPARE(ui.imgGoogl->text(), QLatin1String(EventReportLayout::kNoMapNotice));
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // The opacity is recorded by the source at the moment it takes the views. It is zero then, and
    // it is back to one once the capture returns.
    void captureWindowIsTransparentWhileCapturing() {
        Fixture f;
        double opacity_during_capture = -1;
        f.source.on_view_capture = [&] { opacity_during_capture = f.capture.windowOpacity(); };
        f.add();
        QCOMPARE(opacity_during_capture, 0.0);
        QCOMPARE(f.capture.windowOpacity(), 1.0);
    }

    // The report's picture list keeps each picture whole, at its own size and shape, in
    // single-file and two-file recordings alike: nothing of a picture is cut off.
    void imageListKeepsWholePictures_data() {
        QTest::addColumn<bool>("single_file");
        QTest::addColumn<QSize>("front_size");
        QTest::addColumn<QSize>("rear_size");
        QTest::newRow("two files, 16:9 front") << false << QSize(1280, 720) << QSize(640, 480);
        QTest::newRow("two files, 4:3") << false << QSize(640, 480) << QSize(320, 240);
        QTest::newRow("single file") << true << QSize(640, 360) << QSize(320, 240);
    }
    void imageListKeepsWholePictures() {
        QFETCH(bool, single_file);
        QFETCH(QSize, front_size);
        QFETCH(QSize, rear_size);
        Fixture f;
        // Single-file mode is set before the capture, so the source reports it while the capture
        // runs.
        f.source.single_file = single_file;
        f.source.front = test::paintedView(front_size, Qt::blue, QStringLiteral("F"));
        f.source.rear = test::paintedView(rear_size, Qt::green, QStringLiteral("R"));
        f.add();
        const QList<QImage>& list = f.collection().imageList();
        QCOMPARE(list[0], f.source.front);
        QCOMPARE(list[1], f.source.rear);
        // The picture lists keep the full pictures.
        QCOMPARE(f.collection().captureList()[0].size(), front_size);
    }

    // Previewing the report empties the report's lists and hides its window. The capture list
    // stays full, so a further add is still refused at four pictures.
    void previewEmptiesTheReportButNotTheCaptureList() {
        Fixture f;
        f.twoCaptures();
        // "Next Step" shows the report window.
        QTest::mouseClick(f.capture.ui().btnNextStep, Qt::LeftButton);
        QVERIFY(f.report.isVisible());
        // The click runs inside printPreviewTitleOf, which returns the title of the preview dialog
        // that the scripted dialogs were asked to show.
        QCOMPARE(f.dialogs.printPreviewTitleOf(
                     [&] { QTest::mouseClick(f.report.ui().btnPreview, Qt::LeftButton); }),
                 QStringLiteral("Event Report"));
        QVERIFY(!f.report.isVisible());
        QVERIFY(f.collection().reportList().isEmpty());
        QVERIFY(f.collection().imageList().isEmpty());
        QCOMPARE(f.report.ui().AdvSmoothImageListBox1->count(), 0);
        QCOMPARE(f.collection().captureList().size(), 4);
        QCOMPARE(f.capture.ui().AdvSmoothImageListBox1->count(), 4);
        f.add();
        QCOMPARE(f.dialogs.messageTexts(), QStringList{"Image 4 pictures"});
    }

    // The rows cover one and two captures, so pages and picture counts can be checked for both.
    void reportPages_data() {
        QTest::addColumn<int>("captures");
        QTest::newRow("two captures") << 2;
        QTest::newRow("one capture") << 1;
    }
    void reportPages() {
        QFETCH(int, captures);
        Fixture f;
        if (captures == 2)
            f.twoCaptures();
        else
            f.add();
        // The user-typed fields are set before the document is taken, so they appear on the first
        // page.
        f.report.ui().edtPlateNumber->setText(QStringLiteral("CD 4567"));
        f.report.ui().edtDriver->setText(QStringLiteral("Ann Lee"));
        f.report.ui().edtRemark->setText(QStringLiteral("Rear-end at junction"));
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("event-report-%1.pdf").arg(captures));
        ReportRenderer::savePdf(pdf, f.report.reportDocument());

        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        // Two pages in both cases: the first is A4 portrait and the second is A4 landscape.
        QCOMPARE(pages.size(), 2);
        QVERIFY(test::isA4Portrait(pages[0]));
        QVERIFY(test::isA4Landscape(pages[1]));
        const QString first = test::pdfText(pdf, 1);
        for (const char* expected :
             {"Event Report", "Plate Number", "CD 4567", "Ann Lee", "Rear-end at junction", "Latitude",
              "37.566535-N", "126.977969-E", "31 mph", "Date/Time", "2014-10-23 08:12:05", "0.7087",
              "-0.4252", "1.0079"})
            QVERIFY2(first.contains(QLatin1String(expected)), expected);
        // pdfimages counts the chart and the map on the first page.
        QCOMPARE(picturesOnPage(pdf, 1), 2); // chart and map
        const QString second = test::pdfText(pdf, 2);
        QVERIFY(second.contains(QLatin1String("Latitude:37.566535-N")));
        QVERIFY(second.contains(QLatin1String("X:0.7087 Y:-0.4252 Z:1.0079")));
        // The second capture's caption appears only when there are two captures.
        QCOMPARE(second.contains(QLatin1String("X:-1.0000 Y:0.2000 Z:0.9921")), captures == 2);
        // Each capture puts its front and rear pictures on the second page.
        QCOMPARE(picturesOnPage(pdf, 2), 2 * captures);

        // The printer path (preview and print) turns the second page the same way.
        QPrinter printer(QPrinter::HighResolution);
        // A high-resolution printer writing a PDF lets the printer path be checked with the same
        // PDF tools as savePdf.
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = QDir(out.path()).filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(printed);
        ReportRenderer::render(printer, printer.resolution(), f.report.reportDocument());
        const QList<QSizeF> printed_pages = test::pdfPageSizes(printed);
        QCOMPARE(printed_pages.size(), 2);
        QVERIFY(test::isA4Portrait(printed_pages[0]));
        QVERIFY(test::isA4Landscape(printed_pages[1]));
        QVERIFY(test::pdfText(printed, 2).contains(QLatin1String("Latitude:37.566535-N")));
    }

    // The preview opens inside the screen's free area, as large as it has room for (a
    // 1366 x 768 screen once had it 1000 pixels high, its buttons off the screen).
    void previewOpensFittedToTheScreen() {
        Fixture f;
        f.add();
        QWidget parent;
        parent.show();
        const std::unique_ptr<QPrintPreviewDialog> preview = ReportPreview::create(
            f.dialogs, &parent, f.report.reportDocument(), QStringLiteral("Event Report.pdf"));
        const QRect available = parent.screen()->availableGeometry();
        // On failure, the message gives the preview's size and position and the free area's size.
        QVERIFY2(available.contains(preview->geometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4 on a screen of %5x%6")
                                .arg(preview->width())
                                .arg(preview->height())
                                .arg(preview->x())
                                .arg(preview->y())
                                .arg(available.width())
                                .arg(available.height())));
        // The preview may be smaller than kPreferredSize on a small screen, but never larger.
        QVERIFY(preview->width() <= ReportPreview::kPreferredSize.width());
        QVERIFY(preview->height() <= ReportPreview::kPreferredSize.height());
        // Centred on it.
        QVERIFY(qAbs(preview->geometry().center().x() - available.center().x()) <= 2);
    }

    // A recorder's 16:9 picture is on the second page whole, upright and in its shape: in the
    // PDF file, on the printer and in the preview (which shows the landscape page on the
    // portrait sheet it has).
    void picturesAreWholeOnTheSecondPage() {
        Fixture f;
        f.source.front = cornerMarked(QSize(1280, 720));
        f.source.rear = test::paintedView(QSize(640, 480), QColor(30, 120, 60), QStringLiteral("REAR"));
        f.add();
        // The report keeps the picture as taken.
        QCOMPARE(f.collection().imageList().at(0), f.source.front);
        const ReportDocument document = f.report.reportDocument();
        QTemporaryDir out;

        const QString pdf = QDir(out.path()).filePath(QStringLiteral("event-report-whole.pdf"));
        ReportRenderer::savePdf(pdf, document);
        const QImage pdf_page = test::pdfPageImage(pdf, 2, 60);
        QVERIFY(!pdf_page.isNull());
        // The second page's image is wider than it is tall, because that page is landscape.
        QVERIFY(pdf_page.width() > pdf_page.height());
        const QString pdf_problem = wholeUprightPictureProblem(pdf_page, 16.0 / 9.0);
        QVERIFY2(pdf_problem.isEmpty(), qPrintable(pdf_problem));

        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString printed = QDir(out.path()).filePath(QStringLiteral("event-report-printed.pdf"));
        printer.setOutputFileName(printed);
        // render reports success here, which the test requires before reading the printed PDF.
        QVERIFY(ReportRenderer::render(printer, printer.resolution(), document));
        const QString printed_problem =
            wholeUprightPictureProblem(test::pdfPageImage(printed, 2, 60), 16.0 / 9.0);
        QVERIFY2(printed_problem.isEmpty(), qPrintable(printed_problem));

        // The preview, as its dialog shows it.
        QPrinter preview_printer(QPrinter::HighResolution);
        // The preview widget is driven directly. Its paintRequested handler renders the document
        // the same way the dialog's handler does.
        QPrintPreviewWidget preview(&preview_printer);
        connect(&preview, &QPrintPreviewWidget::paintRequested, &preview, [&document](QPrinter* device) {
            ReportRenderer::render(*device, device->resolution(), document);
        });
        preview.resize(900, 1000);
        preview.show();
        // The widget must be exposed before updatePreview so that the pages are laid out for a
        // real window.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.updatePreview();
        QCOMPARE(preview.pageCount(), 2);
        preview.setCurrentPage(2);
        preview.fitInView();
        // The short wait lets the fitted page be painted before the widget is grabbed.
        QTest::qWait(100);
        const QImage shown = preview.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // When TREVANO_SCREENSHOT_DIR is set, the grabbed preview is saved there for inspection.
        if (const QString folder = qEnvironmentVariable("TREVANO_SCREENSHOT_DIR"); !folder.isEmpty())
            shown.save(QDir(folder).filePath(QStringLiteral("event-report-preview-page2.png")));
        const QString preview_problem = wholeUprightPictureProblem(shown, 16.0 / 9.0);
        QVERIFY2(preview_problem.isEmpty(), qPrintable(preview_problem));
    }

    // The map of the first capture keeps its shape in the window and on the first page,
    // whatever the shape of the view it was drawn from, also when it arrives after the
    // capture (as the main window's map does).
    void mapKeepsItsShape_data() {
        QTest::addColumn<QSize>("map_size");
        QTest::addColumn<test::ReportTestSource::MapDelivery>("delivery");
        QTest::newRow("wide") << QSize(501, 223) << test::ReportTestSource::MapDelivery::AtOnce;
        QTest::newRow("square, arriving later")
            << QSize(300, 300) << test::ReportTestSource::MapDelivery::Posted;
        QTest::newRow("tall") << QSize(200, 400) << test::ReportTestSource::MapDelivery::AtOnce;
    }
    // The map is a single flat colour, so its drawn area can be found by colour in the label and
    // on the page.
    void mapKeepsItsShape() {
        QFETCH(QSize, map_size);
        QFETCH(test::ReportTestSource::MapDelivery, delivery);
        const QColor map_colour(230, 0, 230);
        Fixture f;
        f.source.map = QImage(map_size, QImage::Format_RGB32);
        f.source.map.fill(map_colour);
        f.source.map_delivery = delivery;
        f.add();
        // QTRY_COMPARE keeps processing events, so a posted map has time to arrive.
        QTRY_COMPARE(f.report.mapPicture(), f.source.map);

        QLabel* label = f.report.ui().imgGoogl;
        const QPixmap shown = label->pixmap();
        QVERIFY(!shown.isNull());
        // The shown shape must be within 3% of the map's. For the wide 501 x 223 map (about
        // 2.247), that means between about 2.179 and 2.314.
        QVERIFY(qAbs(aspect(shown.size()) / aspect(map_size) - 1) < 0.03);
        // expandedTo leaves the label's size unchanged only if the pixmap fits inside it in both
        // directions.
        QVERIFY(label->contentsRect().size().expandedTo(shown.size()) == label->contentsRect().size());
        // The pixmap reaches the label's width or its height, within one pixel, so it is scaled as
        // large as the box allows.
        QVERIFY(shown.width() >= label->contentsRect().width() - 1 ||
                shown.height() >= label->contentsRect().height() - 1);

        // The first page is drawn to an image, and the map is found there by its colour.
        const QImage page = ReportRenderer::pagePicture(f.report.reportDocument().pages.first(), 72);
        const QRect map = colourArea(page, map_colour);
        QVERIFY(!map.isEmpty());
        QVERIFY2(qAbs(aspect(map.size()) / aspect(map_size) - 1) < 0.03,
                 qPrintable(QStringLiteral("map drawn %1 x %2").arg(map.width()).arg(map.height())));
        // When TREVANO_KEEP_REPORTS is set, the report window is shown and a picture of it is
        // saved to that folder.
        if (const QString folder = qEnvironmentVariable("TREVANO_KEEP_REPORTS"); !folder.isEmpty()) {
            f.report.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.report));
            f.report.grab().save(QDir(folder).filePath(QStringLiteral("event-report-window.png")));
        }
    }

    // A first capture without a map: the window and the page say so in the map's box,
    // and the page holds the chart alone.
    void firstCaptureWithoutAMapLeavesANotice() {
        Fixture f;
        f.source.map_fails = true;
        f.add();
        QVERIFY(f.report.mapPicture().isNull());
        QCOMPARE(f.report.ui().imgGoogl->text(), QLatin1String(EventReportLayout::kNoMapNotice));
        // The label shows text only, with no pixmap left from earlier.
        QVERIFY(f.report.ui().imgGoogl->pixmap().isNull());
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath(QStringLiteral("event-report-no-map.pdf"));
        ReportRenderer::savePdf(pdf, f.report.reportDocument());
        QVERIFY(test::pdfText(pdf, 1).contains(QLatin1String(EventReportLayout::kNoMapNotice)));
        QCOMPARE(picturesOnPage(pdf, 1), 1); // the chart
        // Preview works all the same.
        QCOMPARE(f.dialogs.printPreviewTitleOf(
                     [&] { QTest::mouseClick(f.report.ui().btnPreview, Qt::LeftButton); }),
                 QStringLiteral("Event Report"));
    }
};

QTEST_MAIN(TestEventReport)
#include "tst_event_report.moc"
