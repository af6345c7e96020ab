#include "../../core/library/LibraryFixture.h"
#include "CliRun.h"
#include "LibraryFixtures.h"

#include "core/library/Library.h"
#include "core/recording/RecordingWriter.h"
#include "core/recording/SensorSampleEncoder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace trevano;

namespace {

using test::CliRun;

CliRun cli(const QStringList& arguments) {
    return test::runCli(arguments);
}

// Two seconds of samples: ten G-sensor samples and one fix a second.
void writeRecording(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    RecordingOptions options;
    options.video_tracks.clear();
    const QDate date(2014, 10, 23);
    for (int s = 0; s < 2; ++s) {
        for (int k = 0; k < 10; ++k)
            options.sensor_samples.push_back(
                {std::uint32_t(s * 1000 + k * 100), SensorSampleEncoder::gSensor(200, 200, 200)});
        options.sensor_samples.push_back(
            {std::uint32_t(s * 1000 + 150),
             SensorSampleEncoder::gps(SensorSampleEncoder::rmcSentence(
                 QDateTime(date, QTime(9, 0, s), Qt::UTC), 'A', 37.5, 127.0 + s * 0.01, 20, 0))});
    }
    std::sort(options.sensor_samples.begin(), options.sensor_samples.end(),
              [](const SensorSample& a, const SensorSample& b) { return a.time_ms < b.time_ms; });
    options.start_time = QDateTime(date, QTime(9, 0, 0));
    QString error;
    QVERIFY2(RecordingWriter::writeFile(path, options, &error), qPrintable(error));
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 recordingCount(const QString& database_path) {
    return Library::open(database_path).recordingCount();
}

} // namespace

// What trevano-cli does with the library when the folder, the names in it or the library
// itself are not what a build expects: the library is never lost, every file is
// accounted for, and the messages say what is wrong in words.
class TestCliLibrarySafety : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void indexThatReadsNothingKeepsLibrary_data();
    void indexThatReadsNothingKeepsLibrary();
    void indexListsNamesThatAreNotUtf8();
    void indexKeepsFirstOfSameNameInTwoFolders();
    void damagedLibrary_data();
    void damagedLibrary();
    void readOnlyLibrary();

private:
    // A fresh library of the three recordings of the good card.
    QString freshLibrary(const QString& name);

    QTemporaryDir dir_;
    QString card_;
};

void TestCliLibrarySafety::initTestCase() {
    card_ = dir_.filePath("card");
    writeRecording(card_ + "/rec_141023_090000_1.mp4");
    writeRecording(card_ + "/evt/evt_141023_091000_1.mp4");
    writeRecording(card_ + "/emg_141023_092000_1.mp4");
}

QString TestCliLibrarySafety::freshLibrary(const QString& name) {
    const QString database_path = dir_.filePath(name);
    QFile::remove(database_path);
    const CliRun run = cli({"index", card_, "--db", database_path});
    if (run.exit_code != 0 || recordingCount(database_path) != 3)
        qWarning("index of the good card failed: %s", qPrintable(run.err));
    return database_path;
}

void TestCliLibrarySafety::indexThatReadsNothingKeepsLibrary_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("reason"); // in the message

    QTest::newRow("empty folder or mount point") << "empty"
                                                 << "holds no recording";
    // Tests run as root, and chmod 000 does not stop root from reading a folder: a path
    // that is a file stands for the folder that cannot be read.
    QTest::newRow("folder that cannot be read") << "file"
                                                << "is not a folder";
    QTest::newRow("folder that is gone") << "missing"
                                         << "does not exist";
    // Every recording is there by name but none can be read (a card failing, or pulled out
    // after the scan).
    QTest::newRow("no recording can be read") << "damaged"
                                              << "could be read";
}

void TestCliLibrarySafety::indexThatReadsNothingKeepsLibrary() {
    QFETCH(QString, how);
    QFETCH(QString, reason);

    const QString database_path = freshLibrary(QStringLiteral("nothing-%1.db").arg(how));
    QCOMPARE(recordingCount(database_path), 3);
    const QByteArray before = readBytes(database_path);

    const QString folder = dir_.filePath("nothing-" + how);
    if (how == QLatin1String("empty")) {
        QVERIFY(QDir().mkpath(folder));
    } else if (how == QLatin1String("file")) {
        writeBytes(folder, "not a folder");
    } else if (how == QLatin1String("damaged")) {
        writeBytes(folder + "/rec_141024_090000_1.mp4", QByteArray(4096, 'x'));
        writeBytes(folder + "/evt_141024_091000_1.mp4", QByteArray(100, '\0'));
    }
    const CliRun run = cli({"index", folder, "--db", database_path});
    QVERIFY2(run.exit_code != 0, qPrintable(run.out));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("The library %1 was left as it was.").arg(database_path)),
             qPrintable(run.err));
    QCOMPARE(recordingCount(database_path), 3);
    QVERIFY(readBytes(database_path) == before);
    if (how == QLatin1String("damaged")) {
        // Each file is named with the reason it could not be read.
        QVERIFY2(run.err.contains("skipped " + folder + "/rec_141024_090000_1.mp4: "), qPrintable(run.err));
        QVERIFY2(run.err.contains("skipped " + folder + "/evt_141024_091000_1.mp4: "), qPrintable(run.err));
    }
}

void TestCliLibrarySafety::indexListsNamesThatAreNotUtf8() {
    const QString card = dir_.filePath("latin1-card");
    writeRecording(card + "/rec_141023_090000_1.mp4");
    writeRecording(card + "/plain.mp4");
    // "\xe9" alone is not UTF-8: the name a camera or another system may have written.
    QCOMPARE(std::rename(QFile::encodeName(card + "/plain.mp4").constData(),
                         (QFile::encodeName(card) + "/evt_141023_091000_1_caf\xe9.mp4").constData()),
             0);
    const QString database_path = dir_.filePath("latin1.db");
    const CliRun run = cli({"index", card, "--db", database_path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("recordings: 1\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("skipped: 1\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("skipped %1/evt_141023_091000_1_caf\uFFFD.mp4: ").arg(card)) &&
                 run.out.contains("not valid UTF-8"),
             qPrintable(run.out));
}

void TestCliLibrarySafety::indexKeepsFirstOfSameNameInTwoFolders() {
    const QString cards = dir_.filePath("two-cars");
    writeRecording(cards + "/car-a/rec_141023_090000_1.mp4");
    writeRecording(cards + "/car-a/evt_141023_091000_1.mp4");
    writeRecording(cards + "/car-b/rec_141023_090000_1.mp4");
    const QString database_path = dir_.filePath("two-cars.db");
    const CliRun run = cli({"index", cards, "--db", database_path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("recordings: 2\n"), qPrintable(run.out));
    QVERIFY2(run.out.contains("skipped: 1\n"), qPrintable(run.out));
    const QRegularExpression skipped(
        QStringLiteral("skipped %1/(car-[ab])/rec_141023_090000_1.mp4: .*same name "
                       "from %1/(car-[ab]) .* in %1/(car-[ab]) ")
            .arg(QRegularExpression::escape(cards)));
    const QRegularExpressionMatch match = skipped.match(run.out);
    QVERIFY2(match.hasMatch(), qPrintable(run.out));
    QCOMPARE(match.captured(1), match.captured(3));
    QVERIFY(match.captured(1) != match.captured(2));
    QCOMPARE(recordingCount(database_path), 2);
}

void TestCliLibrarySafety::damagedLibrary_data() {
    QTest::addColumn<QString>("damage");

    QTest::newRow("random bytes") << "random";
    QTest::newRow("cut in half") << "half";
    QTest::newRow("another schema") << "schema";
}

void TestCliLibrarySafety::damagedLibrary() {
    QFETCH(QString, damage);

    const QString folder = dir_.filePath("damaged-" + damage);
    QVERIFY(QDir().mkpath(folder));
    const QString database_path = folder + "/blackbox.db";
    if (damage == QLatin1String("random")) {
        QByteArray noise(20000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 40503u + 7u) >> 3);
        writeBytes(database_path, noise);
    } else if (damage == QLatin1String("half")) {
        QVERIFY(QFile::copy(freshLibrary("to-cut.db"), database_path));
        QFile file(database_path);
        QVERIFY(file.resize(file.size() / 2));
    } else {
        QVERIFY(test::makeForeignDatabase(database_path));
    }
    const QByteArray original = readBytes(database_path);
    QVERIFY(!original.isEmpty());

    const QString sentence =
        QStringLiteral("The library %1 is damaged or not a Trevano library.").arg(database_path);
    const QList<QStringList> readers{{"search", "--db", database_path},
                                     {"kml", "--db", database_path, "-o", folder + "/trace.kml"},
                                     {"gpx", "--db", database_path, "-o", folder + "/trace.gpx"},
                                     {"eco", "--db", database_path}};
    for (const QStringList& arguments : readers) {
        const CliRun run = cli(arguments);
        QVERIFY2(run.exit_code != 0, qPrintable(arguments[0]));
        QVERIFY2(run.err.contains(sentence), qPrintable(arguments[0] + ": " + run.err));
        QVERIFY2(!run.err.contains("select", Qt::CaseInsensitive) && !run.err.contains("prepare"),
                 qPrintable(arguments[0] + ": " + run.err));
    }
    QVERIFY(readBytes(database_path) == original);

    // index moves it aside to a dated name beside it, every byte kept, and builds anew.
    const CliRun run = cli({"index", card_, "--db", database_path});
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains("recordings: 3\n"), qPrintable(run.out));
    const QStringList aside = QDir(folder).entryList({"blackbox.db.damaged-*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QVERIFY2(QRegularExpression("^blackbox\\.db\\.damaged-\\d{8}-\\d{6}$").match(aside[0]).hasMatch(),
             qPrintable(aside[0]));
    QVERIFY(readBytes(folder + "/" + aside[0]) == original);
    QVERIFY2(run.err.contains(folder + "/" + aside[0]), qPrintable(run.err));
    QCOMPARE(recordingCount(database_path), 3);
    const CliRun search = cli({"search", "--db", database_path});
    QCOMPARE(search.exit_code, 0);
    QCOMPARE(search.out.count(".mp4\n"), 3);
}

void TestCliLibrarySafety::readOnlyLibrary() {
    const QString database_path = freshLibrary("read-only.db");
    const QByteArray before = readBytes(database_path);
    CliRun run;
    {
        test::ReadOnlyPath read_only(database_path);
        if (!read_only.ok())
            QSKIP(qPrintable("this file system cannot make a file read-only for root: " + read_only.error()));
        run = cli({"index", card_, "--db", database_path});
    }
    QCOMPARE(run.exit_code, 1);
    QVERIFY2(run.err.contains(QStringLiteral("The library %1 is read-only").arg(database_path)),
             qPrintable(run.err));
    QVERIFY2(!run.err.contains("BEGIN") && !run.err.contains("readonly database"), qPrintable(run.err));
    QVERIFY(readBytes(database_path) == before);
}

QTEST_GUILESS_MAIN(TestCliLibrarySafety)
#include "tst_cli_library_safety.moc"
