#include "CliRun.h"
#include "EcoLibraryFixture.h"
#include "PdfProbe.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

using test::CliRun;

CliRun eco(const QStringList& arguments, const QByteArray& locale = "C.UTF-8") {
    test::CliOptions options;
    options.environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    return test::runCli(QStringList{QStringLiteral("eco")} + arguments, options);
}

} // namespace

class TestCliEco : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString database_;

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        database_ = test::buildFixtureLibrary(folder_.path(), test::threeRecordings());
    }

    void printsTheFiveResultLines_data() {
        QTest::addColumn<QByteArray>("locale");
        QTest::newRow("C") << QByteArray("C.UTF-8");
        // A decimal-comma locale changes nothing: scripts read "." numbers.
        QTest::newRow("German") << QByteArray("de_DE.UTF-8");
    }
    void printsTheFiveResultLines() {
        QFETCH(QByteArray, locale);
        const CliRun run = eco({"--db", database_, "--thresholds", "0.5,0.3,0.7"}, locale);
        QCOMPARE(run.exit_code, 0);
        QCOMPARE(run.out.split('\n', Qt::SkipEmptyParts),
                 (QStringList{"Default Number:X: 0.5 , Y: 0.3 , Z: 0.7",
                              "Average:X:0.7060 , Y:0.2572 , Z:0.9921", "Number of Violation:X:4 , Y:3 , Z:7",
                              "Total Number of Violation:14", "Total File Count:3"}));
    }

    void defaultThresholdsAreHalfAG() {
        const CliRun run = eco({"--db", database_});
        QCOMPARE(run.exit_code, 0);
        QVERIFY(run.out.startsWith(QLatin1String("Default Number:X: 0.5 , Y: 0.5 , Z: 0.5\n")));
    }

    void writesWorkbookAndPdf() {
        QTemporaryDir out;
        const QString xlsx = QDir(out.path()).filePath("eco.xlsx");
        const QString pdf = QDir(out.path()).filePath("eco.pdf");
        const CliRun run = eco({"--db", database_, "--plate", "KL 55", "--driver", "Sam", "--remark",
                                "Route 9", "--xlsx", xlsx, "--pdf", pdf});
        QVERIFY2(run.exit_code == 0, qPrintable(run.err));
        const QString sheet1 = test::runTool("unzip", {"-p", xlsx, "xl/sharedStrings.xml"});
        QVERIFY(sheet1.contains(QLatin1String("KL 55")));
        QVERIFY(sheet1.contains(QLatin1String("rec_141023_081204_1.mp4")));
        QCOMPARE(test::runTool("unzip", {"-Z1", xlsx}).count(QLatin1String("xl/media/image")), 2);
        const QList<QSizeF> pages = test::pdfPageSizes(pdf);
        QCOMPARE(pages.size(), 1);
        QVERIFY(test::isA4Portrait(pages.first()));
        const QString text = test::pdfText(pdf);
        QVERIFY(text.contains(QLatin1String("KL 55")));
        QVERIFY(text.contains(QLatin1String("Total Number of Violation:14")));
        // No picture files are left beside the workbook.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void linksNoWindowToolkit() {
        // The report is drawn with Qt Gui alone: no widget library is loaded for it.
        const QString libraries = test::runTool(QStringLiteral("ldd"), {test::cliProgram()});
        QVERIFY(libraries.contains(QLatin1String("libQt6Gui")));
        QVERIFY2(!libraries.contains(QLatin1String("Widgets"), Qt::CaseInsensitive), qPrintable(libraries));
        QVERIFY(!libraries.contains(QLatin1String("Charts"), Qt::CaseInsensitive));
    }

    void drawsWithoutADisplay() {
        QTemporaryDir out;
        const QString pdf = QDir(out.path()).filePath("eco.pdf");
        test::CliOptions options;
        // No platform chosen and no display to open.
        options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QString());
        options.environment.insert(QStringLiteral("DISPLAY"), QString());
        options.environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QString());
        const CliRun run = test::runCli({"eco", "--db", database_, "--pdf", pdf}, options);
        QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.err));
        QCOMPARE(test::pdfPageSizes(pdf).size(), 1);
        QVERIFY(test::pdfText(pdf).contains(QLatin1String("Total File Count:3")));
    }

    void errors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no --db") << QStringList{} << 2 << "--db is required";
        QTest::newRow("threshold too high")
            << QStringList{"--db", "x.db", "--thresholds", "0.5,2.5,0.5"} << 2 << "--thresholds";
        QTest::newRow("two thresholds")
            << QStringList{"--db", "x.db", "--thresholds", "0.5,0.5"} << 2 << "--thresholds";
        QTest::newRow("unknown option")
            << QStringList{"--db", "x.db", "--chart", "a"} << 2 << "unexpected argument";
        QTest::newRow("missing value") << QStringList{"--db"} << 2 << "needs a value";
        QTest::newRow("missing library")
            << QStringList{"--db", "/no/such/blackbox.db"} << 1 << "does not exist";
    }
    void errors() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exit_code);
        QFETCH(QString, message);
        const CliRun run = eco(arguments);
        QCOMPARE(run.exit_code, exit_code);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
    }

    void libraryWithoutGSensorRows() {
        QTemporaryDir folder;
        const QString path = test::buildFixtureLibrary(folder.path(), {{"rec_141023_090000_1.mp4", {}, 2}});
        const QString xlsx = QDir(folder.path()).filePath("eco.xlsx");
        const CliRun run = eco({"--db", path, "--xlsx", xlsx});
        QCOMPARE(run.exit_code, 1);
        QVERIFY(run.err.contains(QLatin1String("There are no rows in the database")));
        QVERIFY(!QFile::exists(xlsx));
    }

    void unwritableOutputFails() {
        const CliRun run = eco({"--db", database_, "--xlsx", "/no/such/folder/eco.xlsx"});
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains(QLatin1String("/no/such/folder/eco.xlsx")), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestCliEco)
#include "tst_cli_eco.moc"
