#include "EcoLibraryFixture.h"

#include "core/library/Library.h"
#include "core/reports/EcoResultText.h"
#include "core/reports/EcoWorkbookWriter.h"
#include "core/reports/ReportFileError.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using Thresholds = std::array<double, kEcoAxisCount>;
using Counts = std::array<std::int64_t, kEcoAxisCount>;

Q_DECLARE_METATYPE(Thresholds)
Q_DECLARE_METATYPE(Counts)

namespace {

// One member of an xlsx package, read with unzip.
QString packageMember(const QString& xlsx, const QString& member) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, member});
    if (!unzip.waitForFinished(10000) || unzip.exitCode() != 0)
        return QString();
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

QStringList packageMembers(const QString& xlsx) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), xlsx});
    unzip.waitForFinished(10000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The XML of one cell ("<c r="D5">...</c>"), empty when the cell is not written.
QString cell(const QString& sheet_xml, const QString& reference) {
    const QRegularExpression pattern(QStringLiteral("<c r=\"%1\"[^>]*(/>|>.*?</c>)").arg(reference));
    return pattern.match(sheet_xml).captured(0);
}

QString sharedString(const QString& shared_strings_xml, int index) {
    static const QRegularExpression item(QStringLiteral("<si><t[^>]*>(.*?)</t></si>"));
    auto matches = item.globalMatch(shared_strings_xml);
    for (int i = 0; matches.hasNext(); ++i) {
        const auto match = matches.next();
        if (i == index)
            return match.captured(1);
    }
    return QString();
}

// A cell's shown value: the shared string of a text cell, the number of a numeric one.
QString cellValue(const QString& sheet_xml, const QString& shared_strings_xml, const QString& reference) {
    const QString xml = cell(sheet_xml, reference);
    const QString value = QRegularExpression(QStringLiteral("<v>(.*?)</v>")).match(xml).captured(1);
    if (xml.contains(QLatin1String("t=\"s\"")))
        return sharedString(shared_strings_xml, value.toInt());
    return value;
}

QString formula(const QString& sheet_xml, const QString& reference) {
    return QRegularExpression(QStringLiteral("<f>(.*?)</f>")).match(cell(sheet_xml, reference)).captured(1);
}

} // namespace

class TestEcoReport : public QObject {
    Q_OBJECT

private:
    QTemporaryDir folder_;
    QString database_path_;

    EcoReportFigures run(const Thresholds& thresholds) {
        return Library::open(database_path_).ecoFigures(thresholds);
    }

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        database_path_ = test::buildFixtureLibrary(folder_.path(), test::threeRecordings());
    }

    void fileListHasOnlyRecordingsWithGSensorSamples() {
        // A recording with only GPS rows has no G-sensor figures and is not listed.
        QTemporaryDir folder;
        const QString path = test::buildFixtureLibrary(
            folder.path(), {{QStringLiteral("rec_141023_090000_1.mp4"), {}, 3},
                            {QStringLiteral("rec_141023_090100_1.mp4"), {{127, 127, 127}}, 1}});
        QCOMPARE(Library::open(path).recordingsWithGSensor(),
                 QStringList{QStringLiteral("rec_141023_090100_1.mp4")});
    }

    void counts_data() {
        QTest::addColumn<Thresholds>("thresholds");
        QTest::addColumn<Counts>("totals");
        // 0.5039 g is above 0.5; the default thresholds.
        QTest::newRow("0.5") << Thresholds{0.5, 0.5, 0.5} << Counts{4, 3, 7};
        // |-2.0| and 2.0 equal the threshold: not counted (strictly greater).
        QTest::newRow("2.0 equal is not over") << Thresholds{2.0, 2.0, 2.0} << Counts{0, 0, 0};
        QTest::newRow("0.1 every non-zero sample") << Thresholds{0.1, 0.1, 0.1} << Counts{4, 3, 7};
        QTest::newRow("per axis") << Thresholds{1.9, 0.51, 1.0} << Counts{2, 1, 0};
        // The spin box's 0.1 steps can leave binary noise; it must compare as 0.3.
        QTest::newRow("noisy 0.3") << Thresholds{0.1 + 0.2, 0.5, 0.9} << Counts{4, 3, 7};
    }
    void counts() {
        QFETCH(Thresholds, thresholds);
        QFETCH(Counts, totals);
        const EcoReportFigures figures = run(thresholds);
        QCOMPARE(figures.fileCount(), 3);
        QCOMPARE(figures.violation_total, totals);
        QCOMPARE(figures.totalViolations(), totals[0] + totals[1] + totals[2]);
    }

    void perFileFiguresAndMeanOverFiles() {
        const EcoReportFigures figures = run({0.5, 0.5, 0.5});
        // Grouped by name: emg, evt, rec.
        QCOMPARE(figures.files[0].fname, QStringLiteral("emg_141023_081404_1.mp4"));
        QCOMPARE(figures.files[1].fname, QStringLiteral("evt_141023_081304_1.mp4"));
        QCOMPARE(figures.files[2].fname, QStringLiteral("rec_141023_081204_1.mp4"));
        QCOMPARE(figures.files[2].violation_count, (Counts{3, 2, 4}));
        QCOMPARE(figures.files[1].violation_count, (Counts{0, 0, 2}));
        // Mean of absolute values: (2 + 2 + 0 + 0.5039) / 4.
        QVERIFY(qAbs(figures.files[2].mean_abs_g[0] - 1.125975) < 1e-9);
        QVERIFY(qAbs(figures.files[0].mean_abs_g[2] - 0.9921) < 1e-9); // |-0.9921|
        // The recording without violations still counts in the mean over files.
        QCOMPARE(figures.files[1].mean_abs_g[0], 0.0);
        QVERIFY(qAbs(figures.averageOverFiles(0) - (1.125975 + 0 + 0.9921) / 3) < 1e-9);
    }

    void resultLines_data() {
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("point") << QChar('.')
                               << QStringList{"Default Number:X: 0.5 , Y: 0.3 , Z: 0.7",
                                              "Average:X:0.7060 , Y:0.2572 , Z:0.9921",
                                              "Number of Violation:X:4 , Y:3 , Z:7",
                                              "Total Number of Violation:14", "Total File Count:3"};
        QTest::newRow("comma") << QChar(',')
                               << QStringList{"Default Number:X: 0,5 , Y: 0,3 , Z: 0,7",
                                              "Average:X:0,7060 , Y:0,2572 , Z:0,9921",
                                              "Number of Violation:X:4 , Y:3 , Z:7",
                                              "Total Number of Violation:14", "Total File Count:3"};
    }
    void resultLines() {
        QFETCH(QChar, separator);
        QFETCH(QStringList, lines);
        QCOMPARE(EcoResultText::resultLines(run({0.5, 0.3, 0.7}), separator), lines);
    }

    void thresholdTextIgnoresTheLocale_data() {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << QStringLiteral("C");
        QTest::newRow("German (decimal comma)") << QStringLiteral("de_DE");
        QTest::newRow("French (decimal comma)") << QStringLiteral("fr_FR");
    }
    void thresholdTextIgnoresTheLocale() {
        QFETCH(QString, locale);
        const QLocale previous;
        QLocale::setDefault(QLocale(locale));
        const QString texts[] = {Library::ecoThresholdText(0.5), Library::ecoThresholdText(0.1 + 0.2),
                                 Library::ecoThresholdText(2.0)};
        const Counts totals = run({0.5, 0.3, 0.7}).violation_total;
        QLocale::setDefault(previous);
        QCOMPARE(texts[0], QStringLiteral("0.5"));
        QCOMPARE(texts[1], QStringLiteral("0.3"));
        QCOMPARE(texts[2], QStringLiteral("2"));
        QCOMPARE(totals, (Counts{4, 3, 7}));
    }

    void emptyLibraries() {
        QTemporaryDir folder;
        // No file_data table at all.
        const QString no_tables = QDir(folder.path()).filePath(QStringLiteral("empty.db"));
        {
            QFile file(no_tables);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(Library::open(no_tables).recordingsWithGSensor().isEmpty());
        }
        // Tables but only GPS rows.
        const QString gps_only =
            test::buildFixtureLibrary(folder.path(), {{QStringLiteral("rec_141023_090000_1.mp4"), {}, 2}});
        const EcoReportFigures figures = Library::open(gps_only).ecoFigures({0.5, 0.5, 0.5});
        QVERIFY(figures.isEmpty());
        QCOMPARE(figures.averageOverFiles(0), 0.0);
    }

    void workbookMeanText_data() {
        QTest::addColumn<double>("mean");
        QTest::addColumn<QString>("text");
        QTest::newRow("cut") << 0.123456 << "0.1234";
        QTest::newRow("short") << 0.5 << "0.5";
        QTest::newRow("above one") << 1.125975 << "1.1259";
        QTest::newRow("zero") << 0.0 << "0";
        // The exponent form would cut to "1.2345", a number 100000 times too large.
        QTest::newRow("tiny") << 1.2345e-05 << "0.0000";
    }
    void workbookMeanText() {
        QFETCH(double, mean);
        QFETCH(QString, text);
        QCOMPARE(EcoResultText::workbookMeanText(mean), text);
    }

    void workbookCellsFormulasFillsAndPictures() {
        const EcoReportFigures figures = run({0.5, 0.3, 0.7});
        QTemporaryDir out;
        // The chart pictures are drawn by the window; the window's tests check them.
        EcoWorkbookContent content{QStringLiteral("AB <123> & Co"),
                                   QStringLiteral("Driver D"),
                                   QStringLiteral("Remark R"),
                                   figures,
                                   figures.files,
                                   QString(),
                                   QString()};
        const QString xlsx = QDir(out.path()).filePath(QStringLiteral("eco.xlsx"));
        EcoWorkbookWriter::write(xlsx, content);

        const QString strings = packageMember(xlsx, QStringLiteral("xl/sharedStrings.xml"));
        const QString sheet1 = packageMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml"));
        const QString sheet2 = packageMember(xlsx, QStringLiteral("xl/worksheets/sheet2.xml"));
        const QString workbook = packageMember(xlsx, QStringLiteral("xl/workbook.xml"));
        QVERIFY(workbook.contains(QLatin1String("name=\"Sheet1\"")));
        QVERIFY(workbook.contains(QLatin1String("name=\"Sheet2\"")));

        const QList<QPair<QString, QString>> first_sheet = {{"A1", "Plate Number"},
                                                            {"A2", "Driver"},
                                                            {"A3", "Remark"},
                                                            {"B1", "AB &lt;123&gt; &amp; Co"},
                                                            {"B2", "Driver D"},
                                                            {"B3", "Remark R"},
                                                            {"B4", "X"},
                                                            {"C4", "Y"},
                                                            {"D4", "Z"},
                                                            {"A5", "Default Number"},
                                                            {"B5", "0.5"},
                                                            {"C5", "0.3"},
                                                            {"D5", "0.7"},
                                                            {"A6", "Average"},
                                                            {"B6", "0.706"},
                                                            {"C6", "0.2572"},
                                                            {"D6", "0.9921"},
                                                            {"A7", "Number of Violation"},
                                                            {"B7", "4"},
                                                            {"C7", "3"},
                                                            {"D7", "7"},
                                                            {"A8", "Total Number of Violation"},
                                                            {"B8", "14"},
                                                            {"A9", "Total File Count"},
                                                            {"B9", "3"}};
        for (const auto& [reference, value] : first_sheet)
            QVERIFY2(cellValue(sheet1, strings, reference) == value,
                     qPrintable(reference + ": " + cellValue(sheet1, strings, reference)));
        QCOMPARE(formula(sheet1, "B8"), QStringLiteral("SUM(B7:D7)"));

        // Three recordings: data in rows 2 to 4, the sums in row 5, the averages in row 6.
        const QList<QPair<QString, QString>> second_sheet = {{"A1", "Index"},
                                                             {"B1", "File Name"},
                                                             {"C1", "X"},
                                                             {"D1", "X Count"},
                                                             {"E1", "Y"},
                                                             {"F1", "Y Count"},
                                                             {"G1", "Z"},
                                                             {"H1", "Z Count"},
                                                             {"A2", "1"},
                                                             {"B2", "emg_141023_081404_1.mp4"},
                                                             {"C2", "0.9921"},
                                                             {"D2", "1"},
                                                             {"A4", "3"},
                                                             {"B4", "rec_141023_081204_1.mp4"},
                                                             {"C4", "1.1259"},
                                                             {"D4", "3"},
                                                             {"E4", "0.2519"},
                                                             {"F4", "2"},
                                                             {"A5", "Number of Violation"},
                                                             {"D5", "4"},
                                                             {"F5", "3"},
                                                             {"H5", "7"},
                                                             {"A6", "Average"}};
        for (const auto& [reference, value] : second_sheet)
            QVERIFY2(cellValue(sheet2, strings, reference) == value,
                     qPrintable(reference + ": " + cellValue(sheet2, strings, reference)));
        QCOMPARE(formula(sheet2, "D5"), QStringLiteral("SUM(D2:D4)"));
        QCOMPARE(formula(sheet2, "F5"), QStringLiteral("SUM(F2:F4)"));
        QCOMPARE(formula(sheet2, "H5"), QStringLiteral("SUM(H2:H4)"));
        QCOMPARE(formula(sheet2, "C6"), QStringLiteral("AVERAGE(C2:C4)"));
        QCOMPARE(formula(sheet2, "E6"), QStringLiteral("AVERAGE(E2:E4)"));
        QCOMPARE(formula(sheet2, "G6"), QStringLiteral("AVERAGE(G2:G4)"));
        // The cached average is the average of the listed (cut) means.
        QVERIFY(qAbs(cellValue(sheet2, strings, "C6").toDouble() - (0.9921 + 0 + 1.1259) / 3) < 1e-9);

        // Yellow fill exactly where the axis count is above 0: evt has no X/Y violations.
        const QString yellow_style =
            QRegularExpression(QStringLiteral("<c r=\"G3\" s=\"(\\d+)\"")).match(sheet2).captured(1);
        QVERIFY(!yellow_style.isEmpty());
        for (const char* reference : {"C2", "E2", "G2", "G3", "C4", "E4", "G4"})
            QVERIFY2(
                cell(sheet2, QLatin1String(reference)).contains(QStringLiteral("s=\"%1\"").arg(yellow_style)),
                reference);
        for (const char* reference : {"C3", "E3", "D2"})
            QVERIFY2(!cell(sheet2, QLatin1String(reference)).contains(QLatin1String(" s=\"")), reference);
        const QString styles = packageMember(xlsx, QStringLiteral("xl/styles.xml"));
        QVERIFY(styles.contains(QLatin1String("patternType=\"solid\"")));
        QVERIFY(styles.contains(QLatin1String("rgb=\"FFFFFF00\"")));

        // Without pictures there is no drawing.
        QVERIFY(!packageMembers(xlsx).contains(QStringLiteral("xl/drawings/drawing1.xml")));
        QVERIFY(!sheet1.contains(QLatin1String("<drawing")));
        QVERIFY(!sheet2.contains(QLatin1String("<drawing")));
    }

    void workbookFailureLeavesNoFile() {
        EcoWorkbookContent content;
        content.summary = run({0.5, 0.5, 0.5});
        content.rows = content.summary.files;
        const QString missing_folder =
            QDir(folder_.path()).filePath(QStringLiteral("no/such/folder/eco.xlsx"));
        QVERIFY_THROWS_EXCEPTION(ReportFileError, EcoWorkbookWriter::write(missing_folder, content));
        // A missing chart picture is an error too, and an earlier workbook stays as it was.
        const QString xlsx = QDir(folder_.path()).filePath(QStringLiteral("keep.xlsx"));
        EcoWorkbookWriter::write(xlsx, content);
        const QByteArray before = [&] {
            QFile f(xlsx);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        content.chart1_jpeg_path = QDir(folder_.path()).filePath(QStringLiteral("missing.jpg"));
        QVERIFY_THROWS_EXCEPTION(ReportFileError, EcoWorkbookWriter::write(xlsx, content));
        QFile after(xlsx);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        QCOMPARE(QDir(folder_.path())
                     .entryList({QStringLiteral(".keep.xlsx*")}, QDir::Hidden | QDir::Files)
                     .size(),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestEcoReport)
#include "tst_eco_report.moc"
