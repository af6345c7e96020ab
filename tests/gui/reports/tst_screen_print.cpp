#include "PdfProbe.h"
#include "ReportTestSource.h"

#include "core/library/AtomicFile.h"
#include "core/reports/ReportFileError.h"
#include "gui/common/ScriptedUserDialogs.h"
#include "gui/reports/ReportRenderer.h"
#include "gui/reports/ScreenPrintController.h"
#include "gui/reports/TfrmImagePrint.h"
#include "ui_TfrmImagePrint.h"

#include <QImageReader>
#include <QPrintPreviewDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace trevano;

namespace {

int redPixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour(image.pixel(x, y));
            if (colour.red() > 150 && colour.green() < 90 && colour.blue() < 90)
                ++count;
        }
    return count;
}

QByteArray fileStart(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(2) : QByteArray();
}

// Where the time stamp lies: from (10, 10), one line of 10-point text.
const QRect kStampArea(10, 10, 200, 16);

} // namespace

class TestScreenPrint : public QObject {
    Q_OBJECT

private:
    struct Fixture {
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        TfrmImagePrint window{nullptr, dialogs};
        ScreenPrintController controller{window, source, dialogs};
        QTemporaryDir out;
        Fixture() { controller.btnMImagePrintClick(); }
        QString path(const QString& name) const { return QDir(out.path()).filePath(name); }
    };

private slots:
    void captureFillsTheWindowAndShowsItModally() {
        Fixture f;
        QCOMPARE(f.dialogs.modal_dialogs, QList<QDialog*>{&f.window});
        QCOMPARE(f.window.frontPicture(), f.source.front.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(f.window.rearPicture(), f.source.rear.convertToFormat(QImage::Format_RGB32));
        auto& ui = f.window.ui();
        QCOMPARE(test::panelFieldTexts(ui), test::firstPanelTexts());
        QVERIFY(ui.edtGX->isReadOnly());
        QCOMPARE(f.window.size(), QSize(822, 441));
    }

    void decimalCommaLocaleWritesPositionsWithComma() {
        ScriptedUserDialogs dialogs;
        test::ReportTestSource source;
        TfrmImagePrint window(nullptr, dialogs);
        window.setLocale(QLocale(QLocale::German, QLocale::Germany));
        ScreenPrintController(window, source, dialogs).btnMImagePrintClick();
        QCOMPARE(window.ui().edtLatitude->text(), QStringLiteral("37,566535"));
    }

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
        QTest::newRow("dots in the name") << "trip.2014.10.jpg"
                                          << "JPEG Image File (*.jpg)"
                                          << "trip.2014.10_1.jpg"
                                          << "trip.2014.10_2.jpg" << QByteArray("jpeg");
    }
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
        QCOMPARE(f.dialogs.file_requests.last().filter,
                 QStringLiteral("JPEG Image File (*.jpg);;Bitmaps (*.bmp)"));
        QCOMPARE(QDir(f.out.path()).entryList(QDir::Files), (QStringList{front, rear}));
        for (const QString& name : {front, rear}) {
            QImageReader reader(f.path(name));
            reader.setDecideFormatFromContent(true);
            QCOMPARE(reader.format(), format);
            const QImage saved = reader.read();
            QCOMPARE(saved.size(), QSize(500, 375));
            QVERIFY(redPixels(saved, kStampArea) > 20);
        }
        if (format == "bmp") {
            QCOMPARE(fileStart(f.path(front)), QByteArray("BM"));
            // The two plain messages: the folder with its separator, then the name.
            QCOMPARE(f.dialogs.messages.size(), 2);
            QCOMPARE(f.dialogs.messages[0].kind, MessageKind::Plain);
            QCOMPARE(f.dialogs.messages[0].text, QDir::toNativeSeparators(f.out.path()) + QDir::separator());
            QCOMPARE(f.dialogs.messages[1].text, QFileInfo(chosen).completeBaseName());
        } else {
            QVERIFY(f.dialogs.messages.isEmpty());
        }
    }

    void stampStaysAndIsDrawnOnEveryPress() {
        Fixture f;
        const QImage before = f.window.frontPicture();
        QCOMPARE(redPixels(before, kStampArea), 0);
        // Cancelled: the stamp is there all the same, in both pictures, and nothing is written.
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        const QImage once = f.window.frontPicture();
        QVERIFY(redPixels(once, kStampArea) > 20);
        QVERIFY(redPixels(f.window.rearPicture(), kStampArea) > 20);
        QVERIFY(QDir(f.out.path()).entryList(QDir::Files).isEmpty());
        // Only the stamp's place changes.
        QCOMPARE(once.copy(0, 40, 500, 335), before.copy(0, 40, 500, 335));
        // A second press stamps the same place again.
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        const QImage twice = f.window.frontPicture();
        QVERIFY(redPixels(twice, kStampArea) >= redPixels(once, kStampArea));
        QCOMPARE(twice.copy(0, 40, 500, 335), before.copy(0, 40, 500, 335));
        // The stamp reads the panel's time at the press.
        QCOMPARE(f.source.panel_reads, 3);
        // A new capture replaces the stamped pictures.
        f.controller.btnMImagePrintClick();
        QCOMPARE(redPixels(f.window.frontPicture(), kStampArea), 0);
    }

    void writeFailureIsReported() {
        Fixture f;
        f.dialogs.file_answers << QStringLiteral("/no/such/folder/shot.jpg");
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().kind, MessageKind::Error);
        QVERIFY(f.dialogs.messages.first().text.contains(QLatin1String("shot_1.jpg")));
    }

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
        AtomicFile::failWritesForTesting(error_number, 100);
        QTest::mouseClick(f.window.ui().btnSPSaveImage, Qt::LeftButton);
        AtomicFile::failWritesForTesting(0);
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(f.dialogs.messages.first().kind, MessageKind::Error);
        const QString message = f.dialogs.messages.first().text;
        QVERIFY2(message.contains(QDir::toNativeSeparators(f.path(QStringLiteral("shot_1.jpg")))),
                 qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        for (const char* name : {"shot_1.jpg", "shot_2.jpg"}) {
            QFile file(f.path(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), earlier);
        }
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
        QCOMPARE(QDir(f.out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"image-report.pdf"});
    }

    void imageReportPage() {
        Fixture f;
        const QString pdf = f.path(QStringLiteral("image-report.pdf"));
        ReportRenderer::savePdf(pdf, f.window.reportDocument());
        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(test::isA4Portrait(pages.first()));
        const QString text = test::pdfText(pdf);
        for (const char* expected :
             {"Image Report", "Latitude", "37.566535", "Longitude", "126.977969", "Speed", "31 Mile", "Time",
              "2014-10-23 08:12:05", "0.7087", "-0.4252", "1.0079"})
            QVERIFY2(text.contains(QLatin1String(expected)), expected);
        QVERIFY(QRegularExpression(QStringLiteral("\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}"))
                    .match(text)
                    .hasMatch());
        // Both pictures are on the page.
        const QString images = test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.count(QLatin1String(" 500   375 ")), 2);
        // "Preview" goes through the dialog seam.
        QString previewed;
        f.dialogs.modal_handler = [&](QDialog* dialog) {
            if (qobject_cast<QPrintPreviewDialog*>(dialog))
                previewed = dialog->windowTitle();
            return 0;
        };
        QTest::mouseClick(f.window.ui().btnSPPreview, Qt::LeftButton);
        QCOMPARE(previewed, QStringLiteral("Image Report"));
    }
};

QTEST_MAIN(TestScreenPrint)
#include "tst_screen_print.moc"
