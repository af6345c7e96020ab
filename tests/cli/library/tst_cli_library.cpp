#include "CliRun.h"

#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace trevano;

namespace {

using test::CliRun;

CliRun cli(const QStringList& arguments) {
    return test::runCli(arguments);
}

// One second of samples per fix: ten G-sensor samples with the given X count, one fix at knots.
void writeRecording(const QString& path, const QDate& date, std::uint8_t x_count, double knots, int fixes) {
    QDir().mkpath(QFileInfo(path).path());
    RecordingOptions options;
    options.video_tracks.clear();
    for (int s = 0; s < fixes; ++s) {
        for (int k = 0; k < 10; ++k)
            options.sensor_samples.push_back(
                {std::uint32_t(s * 1000 + k * 100), SensorSampleEncoder::gSensor(x_count, x_count, x_count)});
        options.sensor_samples.push_back(
            {std::uint32_t(s * 1000 + 50),
             SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                 QDateTime(date, QTime(9, 0, s), Qt::UTC), 'A', 37.5, 127.0 + s * 0.01, knots, 0))});
    }
    std::sort(options.sensor_samples.begin(), options.sensor_samples.end(),
              [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });
    options.start_time = QDateTime(date, QTime(9, 0, 0));
    QString error;
    QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));
}

// Characters of a line that are not seen themselves but act: controls (line breaks,
// escapes), format characters (direction overrides), line and paragraph separators.
QStringList hiddenCharacters(const QString& line) {
    QStringList hidden;
    for (const char32_t code_point : line.toUcs4()) {
        const QChar::Category category = QChar::category(code_point);
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            hidden << QStringLiteral("U+%1").arg(uint(code_point), 4, 16, QLatin1Char('0'));
    }
    return hidden;
}

} // namespace

class TestCliLibrary : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void indexPrintsCounts();
    void searchListsMatchingNames_data();
    void searchListsMatchingNames();
    void searchRejectsBadArguments_data();
    void searchRejectsBadArguments();
    void kmlAndGpxWriteEveryTrack();
    void searchPrintsOneLinePerRecording();
    void indexNamesSkippedRecordingsOnOneLine();

private:
    QTemporaryDir dir_;
    QString database_;
};

void TestCliLibrary::initTestCase() {
    const QString card = dir_.filePath("card");
    writeRecording(card + "/rec_141023_090000_1.mp4", QDate(2014, 10, 23), 127, 10.0, 3);
    writeRecording(card + "/evt/evt_141024_090000_1.mp4", QDate(2014, 10, 24), 200, 100.0, 2);
    writeRecording(card + "/emg_141025_090000_1.mp4", QDate(2014, 10, 25), 160, 50.0, 1);
    database_ = dir_.filePath("blackbox.db");
}

void TestCliLibrary::indexPrintsCounts() {
    const CliRun run = cli({"index", dir_.filePath("card"), "--db", database_});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("recordings: 3\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("samples: 66\n"), qPrintable(run.out)); // 60 'M' + 6 fixes
    QVERIFY2(run.out.contains("rear files: no\n"), qPrintable(run.out));

    const CliRun empty = cli({"index", dir_.filePath("nothing"), "--db", dir_.filePath("other.db")});
    QCOMPARE(empty.exit_code, 2);
}

void TestCliLibrary::searchListsMatchingNames_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("everything") << QStringList{}
                                << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4",
                                               "rec_141023_090000_1.mp4"};
    QTest::newRow("kinds") << QStringList{"--kinds", "normal,manual"}
                           << QStringList{"emg_141025_090000_1.mp4", "rec_141023_090000_1.mp4"};
    QTest::newRow("dates") << QStringList{"--from", "2014-10-24", "--to", "2014-10-25"}
                           << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4"};
    QTest::newRow("open-ended date") << QStringList{"--from", "2014-10-25"}
                                     << QStringList{"emg_141025_090000_1.mp4"};
    QTest::newRow("g-sensor") << QStringList{"--g", "0.5,0.5,0.5"}
                              << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4"};
    QTest::newRow("speed") << QStringList{"--speed", "100"} << QStringList{"evt_141024_090000_1.mp4"};
    QTest::newRow("nothing") << QStringList{"--kinds", "event", "--speed", "200"} << QStringList{};
    // The recorder's own names, one view each (no rear file beside them).
    QTest::newRow("layout and views")
        << QStringList{"--layout", "trevano", "--views", "1"}
        << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4", "rec_141023_090000_1.mp4"};
    QTest::newRow("another layout") << QStringList{"--layout", "novatek"} << QStringList{};
    QTest::newRow("two views") << QStringList{"--views", "2"} << QStringList{};
    QTest::newRow("parking") << QStringList{"--kinds", "parking"} << QStringList{};
    QTest::newRow("normal or parking") << QStringList{"--kinds", "normal,parking", "--layout", "trevano"}
                                       << QStringList{"rec_141023_090000_1.mp4"};
}

void TestCliLibrary::searchListsMatchingNames() {
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    const CliRun run = cli(QStringList{"search", "--db", database_} + options);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QStringList found = run.out.split('\n', Qt::SkipEmptyParts);
    found.sort();
    QCOMPARE(found, names);
}

void TestCliLibrary::searchRejectsBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad speed") << QStringList{"--db", "x.db", "--speed", "fast"} << "--speed needs a number";
    QTest::newRow("bad g") << QStringList{"--db", "x.db", "--g", "1,2"} << "--g needs three numbers";
    QTest::newRow("bad date") << QStringList{"--db", "x.db", "--from", "23/10/2014"} << "YYYY-MM-DD";
    QTest::newRow("bad kind") << QStringList{"--db", "x.db", "--kinds", "jpeg"} << "unknown kind";
    QTest::newRow("bad layout") << QStringList{"--db", "x.db", "--layout", "Novatek"}
                                << "unknown layout 'Novatek' (trevano, novatek, blackvue, 70mai, thinkware, "
                                   "tesla, gopro)";
    QTest::newRow("bad views") << QStringList{"--db", "x.db", "--views", "5"}
                               << "--views needs 1, 2, 3 or 4+";
    QTest::newRow("reversed dates") << QStringList{"--db",       "x.db", "--from",
                                                   "2014-10-25", "--to", "2014-10-24"}
                                    << "Check to Start and End Time.";
    QTest::newRow("no db") << QStringList{"--speed", "1"} << "usage:";
}

void TestCliLibrary::searchRejectsBadArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliRun run = cli(QStringList{"search"} + arguments);
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCliLibrary::kmlAndGpxWriteEveryTrack() {
    const QString kml = dir_.filePath("trace.kml");
    CliRun run = cli({"kml", "--db", database_, "-o", kml});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QFile kml_file(kml);
    QVERIFY(kml_file.open(QIODevice::ReadOnly));
    const QByteArray kml_bytes = kml_file.readAll();
    QCOMPARE(kml_bytes.count("<Placemark>"), 3);
    QVERIFY(kml_bytes.contains("127,37.5,0 \r\n127.01,37.5,0 \r\n127.02,37.5,0 \r\n</coordinates>"));

    const QString gpx = dir_.filePath("trace.gpx");
    run = cli({"gpx", "--db", database_, "-o", gpx});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QFile gpx_file(gpx);
    QVERIFY(gpx_file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&gpx_file);
    int tracks = 0, points = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        tracks += xml.name() == QLatin1String("trk");
        points += xml.name() == QLatin1String("trkpt");
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(tracks, 3);
    QCOMPARE(points, 6);

    run = cli({"kml", "--db", dir_.filePath("missing.db"), "-o", kml});
    QCOMPARE(run.exit_code, 1);
    QVERIFY(run.err.contains("does not exist"));
}

// Linux names may hold markup, line breaks, escapes and direction overrides: each
// recording is still one line, and nothing on it is a character a terminal acts on.
void TestCliLibrary::searchPrintsOneLinePerRecording() {
    const QString card = dir_.filePath("hostile");
    const QList<std::pair<QString, QString>> names_and_lines{
        {"rec_<b>BOLD<i>ITAL_1.mp4", "rec_<b>BOLD<i>ITAL_1.mp4"},
        {"rec_141023_\u202e4pm.exe_1.mp4", "rec_141023_\\u202E4pm.exe_1.mp4"},
        {"rec_141023_090000_1.mp4\nemg_141025_090000_1.mp4",
         "rec_141023_090000_1.mp4\\u000Aemg_141025_090000_1.mp4"},
        {"rec_141023_\r_1.mp4", "rec_141023_\\u000D_1.mp4"},
        {"rec_\x1b[2J\x1b[31mRED_1.mp4", "rec_\\u001B[2J\\u001B[31mRED_1.mp4"},
        {"rec_\u2067isolate\u2069_\u200f_1.mp4", "rec_\\u2067isolate\\u2069_\\u200F_1.mp4"},
        {"rec_caf\u00e9_\u65e5\u672c_1.mp4", "rec_caf\u00e9_\u65e5\u672c_1.mp4"},
    };
    QStringList expected;
    for (const auto& [name, line] : names_and_lines) {
        writeRecording(card + "/" + name, QDate(2014, 10, 23), 127, 10.0, 1);
        expected << line;
    }
    expected.sort();
    const QString database = dir_.filePath("hostile.db");
    const CliRun index = cli({"index", card, "--db", database});
    QVERIFY2(index.exit_code == 0, qPrintable(index.err));
    QVERIFY2(index.out.contains(QStringLiteral("recordings: %1\n").arg(names_and_lines.size())),
             qPrintable(index.out));

    const CliRun run = cli({"search", "--db", database});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY(run.out.endsWith('\n'));
    QStringList lines = run.out.chopped(1).split('\n');
    QCOMPARE(lines.size(), names_and_lines.size());
    for (const QString& line : lines)
        QVERIFY2(hiddenCharacters(line).isEmpty(),
                 qPrintable(hiddenCharacters(line).join(' ') + " in " + line));
    lines.sort();
    QCOMPARE(lines, expected);
}

void TestCliLibrary::indexNamesSkippedRecordingsOnOneLine() {
    const QString card = dir_.filePath("hostile-skipped");
    QVERIFY(QDir().mkpath(card));
    const QStringList names{"rec_141023_\nevt_1.mp4", "rec_\x1b[31mRED_1.mp4", "rec_\u202e4pm.exe_1.mp4"};
    for (const QString& name : names) {
        QFile file(card + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a recording");
    }
    // None of them can be read, so the build fails and names each one on its own line.
    const CliRun run = cli({"index", card, "--db", dir_.filePath("hostile-skipped.db")});
    QVERIFY2(run.exit_code != 0, qPrintable(run.out));
    const QStringList lines = (run.out + run.err).split('\n', Qt::SkipEmptyParts);
    QStringList skipped;
    for (const QString& line : lines) {
        QVERIFY2(hiddenCharacters(line).isEmpty(),
                 qPrintable(hiddenCharacters(line).join(' ') + " in " + line));
        if (line.startsWith("skipped "))
            skipped << line;
    }
    QCOMPARE(skipped.size(), 3);
    for (const char* shown :
         {"rec_141023_\\u000Aevt_1.mp4: ", "rec_\\u001B[31mRED_1.mp4: ", "rec_\\u202E4pm.exe_1.mp4: "})
        QVERIFY2(skipped.filter(shown).size() == 1, qPrintable(skipped.join(" | ")));
}

QTEST_GUILESS_MAIN(TestCliLibrary)
#include "tst_cli_library.moc"
