// trevano-cli scan: the recordings on a card of each camera make, one per line or as JSON,
// the files it did not take with their reason, and its exit codes.

#include "CliRun.h"
#include "RecordingFixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

test::CliOutput cli(const QStringList& arguments) {
    return test::runCliInUtc(QStringLiteral(TREVANO_CLI_PATH), arguments, 60000);
}

bool writeFile(const QString& path, const QByteArray& bytes = {}) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

bool makeCard(const QString& root, const QStringList& relative_paths) {
    for (const QString& relative : relative_paths)
        if (!writeFile(root + QLatin1Char('/') + relative))
            return false;
    return true;
}

// The printed lines as they are: a recording without a start begins with its tab.
QStringList lines(const test::CliOutput& output) {
    QString text = QString::fromUtf8(output.out);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}

} // namespace

class TestCliScan : public QObject {
    Q_OBJECT

private slots:
    void lineFormat_data();
    void lineFormat();
    void json();
    void namesNeverBreakTheLines();
    void tripsFromTheMovieHeaders();
    void exitCodes_data();
    void exitCodes();
};

void TestCliScan::lineFormat_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("recorder") << QStringList{"rec_230101_120000_1.mp4", "rec_230101_120000_2.mp4",
                                             "evt_230101_120030_1.mp4", "readme.txt"}
                              << QStringList{
                                     "2023-01-01T12:00:00\ttrevano\tnormal\t1\tfront=rec_230101_120000_1.mp4"
                                     "\trear=rec_230101_120000_2.mp4",
                                     "2023-01-01T12:00:30\ttrevano\tevent\t1\tfront=evt_230101_120030_1.mp4",
                                     "skipped\treadme.txt\tnot a recording name of any known camera"};
    QTest::newRow("novatek")
        << QStringList{"Movie/2023_0101_120000_001F.MP4", "Movie/2023_0101_120000_002R.MP4",
                       "Movie/RO/2023_0101_120100_003I.MP4", "Movie/2023_0101_120000_001X.MP4"}
        << QStringList{"2023-01-01T12:00:00\tnovatek\tnormal\t1\tfront=Movie/"
                       "2023_0101_120000_001F.MP4\trear=Movie/2023_0101_120000_002R.MP4",
                       "2023-01-01T12:01:00\tnovatek\tevent\t1\tinterior=Movie/RO/"
                       "2023_0101_120100_003I.MP4",
                       "skipped\tMovie/2023_0101_120000_001X.MP4\tnot a recording name of any "
                       "known camera"};
    QTest::newRow("blackvue") << QStringList{"Record/20230101_120000_NF.mp4", "Record/20230101_120000_NR.mp4",
                                             "Record/20230101_120000_N.gps",  "Record/20230101_230000_PF.mp4",
                                             "Record/20230101_120000_ZF.mp4", "Record/20230101_140000_N.3gf"}
                              << QStringList{
                                     "2023-01-01T12:00:00\tblackvue\tnormal\t1\tfront=Record/"
                                     "20230101_120000_NF.mp4\trear=Record/20230101_120000_NR.mp4",
                                     "2023-01-01T23:00:00\tblackvue\tparking\t2\tfront=Record/"
                                     "20230101_230000_PF.mp4",
                                     "skipped\tRecord/20230101_120000_ZF.mp4\tnot a recording name of any "
                                     "known camera",
                                     "skipped\tRecord/20230101_140000_N.3gf\ta side file of no recording on "
                                     "the card"};
    QTest::newRow("70mai") << QStringList{"Normal/NO20230101-120000-000001F.MP4",
                                          "Normal/NO20230101-120000-000001B.MP4",
                                          "Parking/PA20230101-220000-000002F.MP4"}
                           << QStringList{
                                  "2023-01-01T12:00:00\t70mai\tnormal\t1\tfront=Normal/"
                                  "NO20230101-120000-000001F.MP4\trear=Normal/NO20230101-120000-000001B.MP4",
                                  "2023-01-01T22:00:00\t70mai\tparking\t2\tfront=Parking/"
                                  "PA20230101-220000-000002F.MP4"};
    QTest::newRow("thinkware") << QStringList{"cont_rec/REC_2023_01_01_12_00_00_F.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_00_R.MP4",
                                              "cont_rec/REC_2023_01_01_12_00_00_I.MP4",
                                              "manual_rec/REC_2023_01_01_12_00_20_F.MP4"}
                               << QStringList{"2023-01-01T12:00:00\tthinkware\tnormal\t1\tfront=cont_rec/"
                                              "REC_2023_01_01_12_00_00_F.MP4\trear=cont_rec/"
                                              "REC_2023_01_01_12_00_00_R.MP4\tinterior=cont_rec/"
                                              "REC_2023_01_01_12_00_00_I.MP4",
                                              "2023-01-01T12:00:20\tthinkware\tmanual\t1\tfront=manual_rec/"
                                              "REC_2023_01_01_12_00_20_F.MP4"};
    QTest::newRow("tesla") << QStringList{"TeslaCam/RecentClips/2023-01-01_12-00-00-front.mp4",
                                          "TeslaCam/RecentClips/2023-01-01_12-00-00-back.mp4",
                                          "TeslaCam/RecentClips/2023-01-01_12-00-00-left_repeater.mp4",
                                          "TeslaCam/RecentClips/2023-01-01_12-00-00-right_repeater.mp4",
                                          "TeslaCam/RecentClips/2023-01-01_12-00-00-roof.mp4"}
                           << QStringList{"2023-01-01T12:00:00\ttesla\tnormal\t1\tfront=TeslaCam/RecentClips/"
                                          "2023-01-01_12-00-00-front.mp4\trear=TeslaCam/RecentClips/"
                                          "2023-01-01_12-00-00-back.mp4\tleft=TeslaCam/RecentClips/"
                                          "2023-01-01_12-00-00-left_repeater.mp4\tright=TeslaCam/RecentClips/"
                                          "2023-01-01_12-00-00-right_repeater.mp4",
                                          "skipped\tTeslaCam/RecentClips/2023-01-01_12-00-00-roof.mp4\tnot a "
                                          "recording name of any known camera"};
    QTest::newRow("gopro") << QStringList{"DCIM/100GOPRO/GX021234.MP4", "DCIM/100GOPRO/GX011234.MP4",
                                          "DCIM/100GOPRO/GX011234.THM"}
                           << QStringList{
                                  "\tgopro\tnormal\t1\tpart1=DCIM/100GOPRO/GX011234.MP4\tpart2=DCIM/100GOPRO/"
                                  "GX021234.MP4"};
}

void TestCliScan::lineFormat() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), files));
    const test::CliOutput output = cli({QStringLiteral("scan"), dir.path()});
    QCOMPARE(output.exit_code, 0);
    QCOMPARE(lines(output), expected);
    QVERIFY(output.err.isEmpty());
}

void TestCliScan::json() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString event = QStringLiteral("TeslaCam/SentryClips/2023-01-01_22-00-00/");
    QVERIFY(makeCard(dir.path(),
                     {event + "2023-01-01_21-59-00-front.mp4", event + "2023-01-01_21-59-00-left_pillar.mp4",
                      "Record/20230101_120000_EF.mp4", "Record/20230101_120000_E.gps", "junk.bin"}));
    QVERIFY(writeFile(dir.filePath(event + "event.json"),
                      R"({"timestamp":"2023-01-01T21:59:58","city":"Bellinzona","est_lat":"46.19",)"
                      R"("est_lon":"9.02","reason":"sentry_aware_object_detection","camera":"5"})"));
    const test::CliOutput output = cli({QStringLiteral("scan"), dir.path(), QStringLiteral("--json")});
    QCOMPARE(output.exit_code, 0);
    QJsonParseError error{};
    const QJsonObject document = QJsonDocument::fromJson(output.out, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray recordings = document.value("recordings").toArray();
    QCOMPARE(recordings.size(), 2);

    const QJsonObject minute = recordings.at(0).toObject();
    QCOMPARE(minute.value("start").toString(), QStringLiteral("2023-01-01T12:00:00"));
    QCOMPARE(minute.value("layout").toString(), QStringLiteral("blackvue"));
    QCOMPARE(minute.value("kind").toString(), QStringLiteral("event"));
    QCOMPARE(minute.value("trip").toInt(), 1);
    QCOMPARE(minute.value("views").toObject(), (QJsonObject{{"front", "Record/20230101_120000_EF.mp4"}}));
    QCOMPARE(minute.value("side_files").toArray(), QJsonArray{"Record/20230101_120000_E.gps"});
    QVERIFY(!minute.contains("event"));

    const QJsonObject sentry = recordings.at(1).toObject();
    QCOMPARE(sentry.value("start").toString(), QStringLiteral("2023-01-01T21:59:00"));
    QCOMPARE(sentry.value("layout").toString(), QStringLiteral("tesla"));
    QCOMPARE(sentry.value("kind").toString(), QStringLiteral("event"));
    QCOMPARE(sentry.value("trip").toInt(), 2);
    QCOMPARE(sentry.value("views").toObject(),
             (QJsonObject{{"front", event + "2023-01-01_21-59-00-front.mp4"},
                          {"left_pillar", event + "2023-01-01_21-59-00-left_pillar.mp4"}}));
    const QJsonObject described = sentry.value("event").toObject();
    QCOMPARE(described.value("reason").toString(), QStringLiteral("sentry_aware_object_detection"));
    QCOMPARE(described.value("city").toString(), QStringLiteral("Bellinzona"));
    QCOMPARE(described.value("latitude").toDouble(), 46.19);
    QCOMPARE(described.value("longitude").toDouble(), 9.02);

    const QJsonArray skipped = document.value("skipped").toArray();
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(skipped.at(0).toObject().value("path").toString(), QStringLiteral("junk.bin"));
    QCOMPARE(skipped.at(0).toObject().value("reason").toString(),
             QStringLiteral("not a recording name of any known camera"));
}

void TestCliScan::namesNeverBreakTheLines() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeCard(dir.path(), {"Mo\tvie/2023_0101_120000_001F.MP4", "Movie/new\nline.MP4",
                                  "Movie/\u202Egnp.4pm", "Movie/\x1b[31mred.MP4"}));
    const test::CliOutput output = cli({QStringLiteral("scan"), dir.path()});
    QCOMPARE(output.exit_code, 0);
    QStringList printed = lines(output);
    QCOMPARE(printed.size(), 4);
    QCOMPARE(printed.takeFirst(),
             QStringLiteral(
                 "2023-01-01T12:00:00\tnovatek\tnormal\t1\tfront=Mo\\u0009vie/2023_0101_120000_001F.MP4"));
    printed.sort();
    QCOMPARE(printed,
             (QStringList{"skipped\tMovie/\\u001B[31mred.MP4\tnot a recording name of any known camera",
                          "skipped\tMovie/\\u202Egnp.4pm\tnot a recording name of any known camera",
                          "skipped\tMovie/new\\u000Aline.MP4\tnot a recording name of any known camera"}));
}

void TestCliScan::tripsFromTheMovieHeaders() {
    // Two 2-second recordings 20 s apart: 18 s between the first's end and the second's start.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime noon(QDate(2023, 1, 1), QTime(12, 0, 0));
    QVERIFY(test::writeSmallRecording(dir.path(), "rec", noon, 2).ok());
    QVERIFY(test::writeSmallRecording(dir.path(), "rec", noon.addSecs(20), 2).ok());
    const auto trips = [](const test::CliOutput& output) {
        QStringList numbers;
        for (const QByteArray& line : output.lines)
            numbers << QString::fromUtf8(line.split('\t').value(3));
        return numbers;
    };
    const test::CliOutput split = cli({QStringLiteral("scan"), dir.path()});
    QCOMPARE(split.exit_code, 0);
    QCOMPARE(trips(split), (QStringList{"1", "2"}));
    const test::CliOutput joined = cli({QStringLiteral("scan"), dir.path(), QStringLiteral("--gap-s"), "20"});
    QCOMPARE(trips(joined), (QStringList{"1", "1"}));
    const QJsonObject document =
        QJsonDocument::fromJson(cli({QStringLiteral("scan"), QStringLiteral("--json"), dir.path()}).out)
            .object();
    const double duration_ms =
        document.value("recordings").toArray().at(0).toObject().value("duration_ms").toDouble();
    QVERIFY2(duration_ms >= 1900 && duration_ms <= 2100, qPrintable(QString::number(duration_ms)));
}

void TestCliScan::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("message");

    QTest::newRow("no folder") << QStringList{} << 2 << "no folder given";
    QTest::newRow("two folders") << QStringList{"CARD", "CARD"} << 2 << "unexpected argument";
    QTest::newRow("unknown option") << QStringList{"CARD", "--deep"} << 2 << "unexpected argument '--deep'";
    QTest::newRow("gap without a number") << QStringList{"CARD", "--gap-s"} << 2 << "--gap-s takes";
    QTest::newRow("gap not a number") << QStringList{"CARD", "--gap-s", "soon"} << 2 << "--gap-s takes";
    QTest::newRow("negative gap") << QStringList{"CARD", "--gap-s", "-1"} << 2 << "--gap-s takes";
    QTest::newRow("missing folder") << QStringList{"CARD/absent"} << 1 << "no such folder";
    QTest::newRow("a file, not a folder") << QStringList{"CARD/file.txt"} << 1 << "not a folder";
    QTest::newRow("empty card") << QStringList{"CARD/empty"} << 0 << "";
}

void TestCliScan::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("file.txt"), "text"));
    QVERIFY(QDir().mkpath(dir.filePath("empty")));
    arguments.replaceInStrings(QStringLiteral("CARD"), dir.path());
    const test::CliOutput output = cli(QStringList{QStringLiteral("scan")} + arguments);
    QCOMPARE(output.exit_code, exit_code);
    QVERIFY2(QString::fromUtf8(output.err).contains(message), output.err.constData());
    if (exit_code != 0)
        QVERIFY(output.out.isEmpty());
    else
        QVERIFY(output.err.isEmpty());
}

QTEST_GUILESS_MAIN(TestCliScan)
#include "tst_cli_scan.moc"
