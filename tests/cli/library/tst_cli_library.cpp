/*
 * Tests trevano-cli's library commands (index, search, kml, gpx) against a card of recordings
 * written here, in a file library and, when PostgreSQL is installed, a server library.
 * initTestCase writes the shared card and indexes it into the server library. The file library is
 * filled only by indexPrintsCounts, so the file rows of the later slots need it to run first, as
 * it does in declaration order. namesPrinted turns either store's search output into bare file
 * names so one data table serves both. The hostile-name tests build their own cards and libraries.
 */
#include "CliRun.h"
#include "PostgresCluster.h"

#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace trevano;

// Where the library is kept: the commands that work alike on both have a row for each.
enum class Store { File, Server };
// Registers Store with Qt's meta-type system so it can be a QTest data column and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Store)

namespace {

// Each data function adds one row per entry here, so every such case runs against both stores;
// server rows are skipped when no cluster exists.
constexpr Store kStores[] = {Store::File, Store::Server};
// Gives the row-name prefix ("file: everything") and the suffix of each store's hostile card
// folder.
const char* storeName(Store store) {
    return store == Store::File ? "file" : "server";
}

using test::CliRun;

CliRun cli(const QStringList& arguments) {
    return test::runCli(arguments);
}

// One second of samples per fix: ten G-sensor samples with the given X count, one fix at knots.
void writeRecording(const QString& path, const QDate& date, std::uint8_t x_count, double knots, int fixes) {
    // Creates the parent folders first, so a path under a subfolder such as card/evt works.
    QDir().mkpath(QFileInfo(path).path());
    RecordingOptions options;
    options.video_tracks.clear();
    // For second s, the G-sensor samples fall at s*1000 + k*100 ms (k = 0..9) and the fix at
    // s*1000 + 50; with fixes = 3 that is 30 + 3 = 33 samples.
    for (int s = 0; s < fixes; ++s) {
        for (int k = 0; k < 10; ++k)
            options.sensor_samples.push_back(
                {std::uint32_t(s * 1000 + k * 100), SensorSampleEncoder::gSensor(x_count, x_count, x_count)});
        // The fix is at 09:00:s UTC on the date, latitude 37.5, longitude 127.0 + 0.01*s, so a
        // third fix lies at 127.02.
        options.sensor_samples.push_back(
            {std::uint32_t(s * 1000 + 50),
             SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                 QDateTime(date, QTime(9, 0, s), Qt::UTC), 'A', 37.5, 127.0 + s * 0.01, knots, 0))});
    }
    // Each fix was pushed after its second's ten G samples yet lies at +50 ms, between the first
    // two; sorting puts all samples in time order.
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
    // Works on UCS-4 so a character outside the BMP counts as one code point, not two surrogates.
    for (const char32_t code_point : line.toUcs4()) {
        const QChar::Category category = QChar::category(code_point);
        // A line feed is Other_Control and is listed as "U+000a" (lowercase hex, padded to four
        // digits).
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            hidden << QStringLiteral("U+%1").arg(uint(code_point), 4, 16, QLatin1Char('0'));
    }
    return hidden;
}

} // namespace

// Shares one card, one file library and one optional server library across slots; the hostile-name
// tests add their own.
class TestCliLibrary : public QObject {
    Q_OBJECT
private:
    // The library of the card in a store (a server's when PostgreSQL is installed: the
    // test is skipped otherwise), or a new one named for the test.
    QString libraryOf(Store store);
    QString newLibrary(Store store, const QString& name);
    // The file names a search printed: a file's lines are names, a server's
    // "vehicle<TAB>path<TAB>start" (checked here).
    QStringList namesPrinted(Store store, const QString& out);

private slots:
    void initTestCase();
    // Must run before the file-store search, kml and gpx rows: it is what indexes the card into
    // database_.
    void indexPrintsCounts();
    void searchListsMatchingNames_data();
    void searchListsMatchingNames();
    void searchRejectsBadArguments_data();
    void searchRejectsBadArguments();
    void kmlAndGpxWriteEveryTrack_data();
    void kmlAndGpxWriteEveryTrack();
    void searchPrintsOneLinePerRecording_data();
    void searchPrintsOneLinePerRecording();
    void indexNamesSkippedRecordingsOnOneLine();

private:
    // Holds the card, the file libraries and the kml/gpx output; removed with the test object.
    QTemporaryDir dir_;
    // The file library, filled by indexPrintsCounts.
    QString database_;
    // Null when PostgreSQL is not available; libraryOf and newLibrary then skip the server rows.
    std::unique_ptr<test::PostgresCluster> cluster_;
    // Connection URL of the server library indexed in initTestCase.
    QString server_library_;
};

void TestCliLibrary::initTestCase() {
    const QString card = dir_.filePath("card");
    // The data rows rely on these three: days 23, 24, 25; X counts 127, 200, 160; 10, 100, 50
    // knots; 3, 2, 1 fixes; kinds rec, evt (in a subfolder), emg.
    writeRecording(card + "/rec_141023_090000_1.mp4", QDate(2014, 10, 23), 127, 10.0, 3);
    writeRecording(card + "/evt/evt_141024_090000_1.mp4", QDate(2014, 10, 24), 200, 100.0, 2);
    writeRecording(card + "/emg_141025_090000_1.mp4", QDate(2014, 10, 25), 160, 50.0, 1);
    database_ = dir_.filePath("blackbox.db");
    // Without PostgreSQL only file rows run; cluster_ stays null.
    if (!test::PostgresCluster::available())
        return;
    cluster_ = std::make_unique<test::PostgresCluster>();
    QVERIFY2(cluster_->ok(), qPrintable(cluster_->error()));
    server_library_ = newLibrary(Store::Server, QStringLiteral("card"));
    const CliRun index = cli({"index", card, "--db", server_library_, "--vehicle", "car 1"});
    QVERIFY2(index.exit_code == 0, qPrintable(index.err));
    QVERIFY2(index.out.contains("recordings: 3\n"), qPrintable(index.out));
}

QString TestCliLibrary::libraryOf(Store store) {
    if (store == Store::File)
        return database_;
    // Marks the current row skipped with the cluster's reason.
    if (!cluster_)
        QTest::qSkip(qPrintable(test::PostgresCluster::missingReason()), __FILE__, __LINE__);
    return server_library_;
}

QString TestCliLibrary::newLibrary(Store store, const QString& name) {
    // A file library is a path not yet created; index makes it.
    if (store == Store::File)
        return dir_.filePath(name + ".db");
    if (!cluster_)
        QTest::qSkip(qPrintable(test::PostgresCluster::missingReason()), __FILE__, __LINE__);
    // An empty string means the database was made; a failure is only warned about and the URL is
    // returned either way.
    const QString failed = cluster_->createDatabase(name);
    if (!failed.isEmpty())
        qWarning("%s", qPrintable(failed));
    return cluster_->url(name);
}

QStringList TestCliLibrary::namesPrinted(Store store, const QString& out) {
    QStringList names;
    // A file library prints one name per line, taken as is.
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        if (store == Store::File) {
            names << line;
            continue;
        }
        const QStringList fields = line.split('\t');
        // Any line not of the form vehicle "car 1", a path under dir_, and a valid ISO start
        // empties the result, so the caller's comparison fails.
        if (fields.size() != 3 || fields[0] != QLatin1String("car 1") ||
            !QDateTime::fromString(fields[2], Qt::ISODate).isValid() || !fields[1].startsWith(dir_.path())) {
            qWarning("not a recording's line: %s", qPrintable(line));
            return {};
        }
        // Keeps the last path segment: ".../card/evt/evt_141024_090000_1.mp4" gives
        // "evt_141024_090000_1.mp4".
        names << fields[1].section('/', -1);
    }
    return names;
}

void TestCliLibrary::indexPrintsCounts() {
    // A file keeps the vehicle too (every recording of it is that vehicle's).
    const CliRun run = cli({"index", dir_.filePath("card"), "--db", database_, "--vehicle", "car 1"});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("recordings: 3\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("samples: 66\n"), qPrintable(run.out)); // 60 'M' + 6 fixes
    QVERIFY2(run.out.contains("rear files: no\n"), qPrintable(run.out));

    // A folder with no recordings exits 2.
    const CliRun empty = cli({"index", dir_.filePath("nothing"), "--db", dir_.filePath("other.db")});
    QCOMPARE(empty.exit_code, 2);
}

void TestCliLibrary::searchListsMatchingNames_data() {
    QTest::addColumn<Store>("store");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("names");
    for (const Store store : kStores) {
        // Returns the row so the options and names columns can be streamed after the store.
        const auto newRow = [store](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", storeName(store), name) << store;
        };
        newRow("everything") << QStringList{}
                             << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4",
                                            "rec_141023_090000_1.mp4"};
        // The expected names show emg counts as manual, rec as normal and evt as neither.
        newRow("kinds") << QStringList{"--kinds", "normal,manual"}
                        << QStringList{"emg_141025_090000_1.mp4", "rec_141023_090000_1.mp4"};
        newRow("dates") << QStringList{"--from", "2014-10-24", "--to", "2014-10-25"}
                        << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4"};
        newRow("open-ended date") << QStringList{"--from", "2014-10-25"}
                                  << QStringList{"emg_141025_090000_1.mp4"};
        // Expects the 200- and 160-count recordings, not the 127-count one.
        newRow("g-sensor") << QStringList{"--g", "0.5,0.5,0.5"}
                           << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4"};
        // Only the 100-knot recording is expected; the 50-knot one is not.
        newRow("speed") << QStringList{"--speed", "100"} << QStringList{"evt_141024_090000_1.mp4"};
        newRow("nothing") << QStringList{"--kinds", "event", "--speed", "200"} << QStringList{};
        // The recorder's own names, one view each (no rear file beside them).
        newRow("layout and views") << QStringList{"--layout", "trevano", "--views", "1"}
                                   << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4",
                                                  "rec_141023_090000_1.mp4"};
        newRow("another layout") << QStringList{"--layout", "novatek"} << QStringList{};
        newRow("two views") << QStringList{"--views", "2"} << QStringList{};
        newRow("parking") << QStringList{"--kinds", "parking"} << QStringList{};
        // Only rec: emg is manual, as the "kinds" row shows, and no recording is parking.
        newRow("normal or parking") << QStringList{"--kinds", "normal,parking", "--layout", "trevano"}
                                    << QStringList{"rec_141023_090000_1.mp4"};
        // The GPS time: the fixes of the 24th, at 09:00 UTC.
        newRow("GPS time") << QStringList{"--from", "2014-10-24T08:59:00Z", "--to", "2014-10-24T09:01Z"}
                           << QStringList{"evt_141024_090000_1.mp4"};
        // Every fix lies on 37.5 N, from 127.0 E eastwards in steps of 0.01 degrees.
        newRow("near a point") << QStringList{"--near", "37.51,127.02", "--radius-m", "1200"}
                               << QStringList{"rec_141023_090000_1.mp4"};
        newRow("near no fix") << QStringList{"--near", "37.51,127.02", "--radius-m", "1000"} << QStringList{};
        // Only the fixes at 127.01 fall inside; rec and evt have one each, emg has only 127.0.
        newRow("in a box") << QStringList{"--bbox", "37.4,127.005,37.6,127.015"}
                           << QStringList{"evt_141024_090000_1.mp4", "rec_141023_090000_1.mp4"};
        newRow("its vehicle") << QStringList{"--vehicle", "car 1"}
                              << QStringList{"emg_141025_090000_1.mp4", "evt_141024_090000_1.mp4",
                                             "rec_141023_090000_1.mp4"};
        newRow("another vehicle") << QStringList{"--vehicle", "car 2"} << QStringList{};
    }
}

void TestCliLibrary::searchListsMatchingNames() {
    QFETCH(Store, store);
    QFETCH(QStringList, options);
    QFETCH(QStringList, names);
    // The row's options follow --db, so an empty list searches everything.
    const CliRun run = cli(QStringList{"search", "--db", libraryOf(store)} + options);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QStringList found = namesPrinted(store, run.out);
    // Sorted because the order of printed lines is not what is checked.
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
    // Without --db the command prints its usage.
    QTest::newRow("no db") << QStringList{"--speed", "1"} << "usage:";
}

void TestCliLibrary::searchRejectsBadArguments() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const CliRun run = cli(QStringList{"search"} + arguments);
    // Every bad argument exits 2 and prints nothing to standard output.
    QCOMPARE(run.exit_code, 2);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

void TestCliLibrary::kmlAndGpxWriteEveryTrack_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

void TestCliLibrary::kmlAndGpxWriteEveryTrack() {
    QFETCH(Store, store);
    const QString library = libraryOf(store);
    // Both rows write to the same output paths, overwriting the previous row's files.
    const QString kml = dir_.filePath("trace.kml");
    CliRun run = cli({"kml", "--db", library, "-o", kml});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QFile kml_file(kml);
    QVERIFY(kml_file.open(QIODevice::ReadOnly));
    const QByteArray kml_bytes = kml_file.readAll();
    QCOMPARE(kml_bytes.count("<Placemark>"), 3);
    // rec's three fixes as longitude,latitude,altitude, each line ending in a space and CRLF.
    QVERIFY(kml_bytes.contains("127,37.5,0 \r\n127.01,37.5,0 \r\n127.02,37.5,0 \r\n</coordinates>"));

    const QString gpx = dir_.filePath("trace.gpx");
    run = cli({"gpx", "--db", library, "-o", gpx});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QFile gpx_file(gpx);
    QVERIFY(gpx_file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&gpx_file);
    int tracks = 0, points = 0;
    // Counts opening trk and trkpt elements: one track per recording, one point per fix (3 + 2 + 1
    // = 6).
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        tracks += xml.name() == QLatin1String("trk");
        points += xml.name() == QLatin1String("trkpt");
    }
    QVERIFY(!xml.hasError());
    QCOMPARE(tracks, 3);
    QCOMPARE(points, 6);

    if (store == Store::Server) {
        // One vehicle's tracks, or none; the names say whose they are.
        QVERIFY(kml_bytes.contains("<name>car 1/evt_141024_090000_1.mp4</name>"));
        run = cli({"gpx", "--db", library, "--vehicle", "car 2", "-o", gpx});
        // No match exits 1, unlike the 2 of a bad argument.
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains("no GPS fix in " + library + " of those vehicles"), qPrintable(run.err));
        run = cli({"kml", "--db", cluster_->url("missing"), "-o", kml});
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains("has no database of that name"), qPrintable(run.err));
        return;
    }
    // A library file that does not exist also exits 1.
    run = cli({"kml", "--db", dir_.filePath("missing.db"), "-o", kml});
    QCOMPARE(run.exit_code, 1);
    QVERIFY(run.err.contains("does not exist"));
}

void TestCliLibrary::searchPrintsOneLinePerRecording_data() {
    QTest::addColumn<Store>("store");
    for (const Store store : kStores)
        QTest::newRow(storeName(store)) << store;
}

// Linux names may hold markup, line breaks, escapes and direction overrides: each
// recording is still one line, and nothing on it is a character a terminal acts on.
void TestCliLibrary::searchPrintsOneLinePerRecording() {
    QFETCH(Store, store);
    // A folder per store, so the file and server rows do not index each other's files.
    const QString card = dir_.filePath(QStringLiteral("hostile-%1").arg(storeName(store)));
    const QList<std::pair<QString, QString>> names_and_lines{
        {"rec_<b>BOLD<i>ITAL_1.mp4", "rec_<b>BOLD<i>ITAL_1.mp4"},
        {"rec_141023_\u202e4pm.exe_1.mp4", "rec_141023_\\u202E4pm.exe_1.mp4"},
        {"rec_141023_090000_1.mp4\nemg_141025_090000_1.mp4",
         "rec_141023_090000_1.mp4\\u000Aemg_141025_090000_1.mp4"},
        {"rec_141023_\r_1.mp4", "rec_141023_\\u000D_1.mp4"},
        {"rec_\x1b[2J\x1b[31mRED_1.mp4", "rec_\\u001B[2J\\u001B[31mRED_1.mp4"},
        {"rec_\u2067isolate\u2069_\u200f_1.mp4", "rec_\\u2067isolate\\u2069_\\u200F_1.mp4"},
        {"rec_caf\u00e9_\u65e5\u672c_1.mp4", "rec_caf\u00e9_\u65e5\u672c_1.mp4"},
        {"rec_'); drop table x; --_1.mp4", "rec_'); drop table x; --_1.mp4"},
    };
    QStringList expected;
    for (const auto& [name, line] : names_and_lines) {
        writeRecording(card + "/" + name, QDate(2014, 10, 23), 127, 10.0, 1);
        expected << line;
    }
    expected.sort();
    // The same name serves both stores: hostile.db in dir_, or a server database called hostile.
    const QString database = newLibrary(store, "hostile");
    const CliRun index = cli({"index", card, "--db", database, "--vehicle", "car 1"});
    QVERIFY2(index.exit_code == 0, qPrintable(index.err));
    QVERIFY2(index.out.contains(QStringLiteral("recordings: %1\n").arg(names_and_lines.size())),
             qPrintable(index.out));

    const CliRun run = cli({"search", "--db", database});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY(run.out.endsWith('\n'));
    // Drops the final line break before splitting, so each recording is one entry; an unescaped
    // break in a name would add a line and fail the count.
    QStringList lines = run.out.chopped(1).split('\n');
    QCOMPARE(lines.size(), names_and_lines.size());
    for (QString& line : lines) {
        // A server's line is three fields between tabs: nothing else in it acts either.
        if (store == Store::Server) {
            QCOMPARE(line.count('\t'), 2);
            // Keeps the path field and strips the card folder and its slash, leaving the name as
            // printed.
            line = line.section('\t', 1, 1).mid(card.size() + 1);
        }
        QVERIFY2(hiddenCharacters(line).isEmpty(),
                 qPrintable(hiddenCharacters(line).join(' ') + " in " + line));
    }
    lines.sort();
    QCOMPARE(lines, expected);
}

void TestCliLibrary::indexNamesSkippedRecordingsOnOneLine() {
    const QString card = dir_.filePath("hostile-skipped");
    QVERIFY(QDir().mkpath(card));
    // Filled with text that is not a recording, so none can be indexed.
    const QStringList names{"rec_141023_\nevt_1.mp4", "rec_\x1b[31mRED_1.mp4", "rec_\u202e4pm.exe_1.mp4"};
    for (const QString& name : names) {
        QFile file(card + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a recording");
    }
    // None of them can be read, so the build fails and names each one on its own line.
    const CliRun run = cli({"index", card, "--db", dir_.filePath("hostile-skipped.db")});
    QVERIFY2(run.exit_code != 0, qPrintable(run.out));
    // Joins both streams because any line, wherever printed, must hold no hidden character.
    const QStringList lines = (run.out + run.err).split('\n', Qt::SkipEmptyParts);
    QStringList skipped;
    for (const QString& line : lines) {
        QVERIFY2(hiddenCharacters(line).isEmpty(),
                 qPrintable(hiddenCharacters(line).join(' ') + " in " + line));
        if (line.startsWith("skipped "))
            skipped << line;
    }
    QCOMPARE(skipped.size(), 3);
    // Each escaped name followed by ": " must appear in exactly one skipped line.
    for (const char* shown :
         {"rec_141023_\\u000Aevt_1.mp4: ", "rec_\\u001B[31mRED_1.mp4: ", "rec_\\u202E4pm.exe_1.mp4: "})
        QVERIFY2(skipped.filter(shown).size() == 1, qPrintable(skipped.join(" | ")));
}

QTEST_GUILESS_MAIN(TestCliLibrary)
#include "tst_cli_library.moc"
