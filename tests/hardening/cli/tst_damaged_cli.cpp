#include "CliRun.h"
#include "DamagedRecordingCorpus.h"
#include "LibraryFixtures.h"

#include "core/library/Library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::test::DamageOutcome)

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A reader that allocates by a damaged count hits this ceiling and fails the test. The
// sanitizers reserve their shadow memory as address space, so they run without it.
constexpr rlim_t kAddressSpaceLimitBytes = rlim_t(2) << 30;

CliRun cli(const QStringList& arguments, int timeout_ms = 60000) {
    CliOptions options;
    options.timeout_ms = timeout_ms;
    if (!kSanitized) {
        options.in_child = [] {
            const rlimit limit{kAddressSpaceLimitBytes, kAddressSpaceLimitBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        };
    }
    return runCli(arguments, options);
}

void writeGoodCopies(const QString& source, const QString& folder, int count) {
    QVERIFY(QDir().mkpath(folder));
    const QDateTime start(QDate(2014, 10, 24), QTime(8, 0, 0));
    for (int i = 0; i < count; ++i) {
        const QString name = start.addSecs(60 * i).toString(QStringLiteral("'rec_'yyMMdd_HHmmss'_1.mp4'"));
        // Hard links: thousands of recordings for the price of one.
        QVERIFY(::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(QDir(folder).filePath(name)).constData()) == 0);
    }
}

QStringList libraryRows(const QString& database_path) {
    // SQLite's own check of the whole file (the first line: "ok" or the first fault).
    QStringList rows{test::sqliteRows(database_path, QStringLiteral("pragma integrity_check;")).value(0)};
    Library library = Library::open(database_path);
    QStringList names;
    for (const auto& recording : library.allRecordings())
        names << recording.fname;
    names.sort();
    rows << names << QStringLiteral("samples %1").arg(library.sampleCount());
    return rows;
}

} // namespace

// The command line over the damaged card: sensors and probe for each file, index over
// the folder, and an index killed part-way.
class TestDamagedCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sensorCommandsEndCleanly_data();
    void sensorCommandsEndCleanly();
    void indexListsSkippedRecordings();
    void scanTakesDamagedFilesUnderEveryMakesNames_data();
    void scanTakesDamagedFilesUnderEveryMakesNames();
    void killedIndexKeepsPreviousLibrary();

private:
    QTemporaryDir dir_;
    QList<DamagedRecording> corpus_;
};

void TestDamagedCli::initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    corpus_ = DamagedRecordingCorpus::write(dir_.filePath("card"), &error);
    QVERIFY2(!corpus_.isEmpty(), qPrintable(error));
}

void TestDamagedCli::sensorCommandsEndCleanly_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("path");
    QTest::addColumn<DamageOutcome>("outcome");
    for (const QString& command : {QStringLiteral("sensors"), QStringLiteral("probe")})
        for (const DamagedRecording& item : corpus_)
            QTest::newRow(qPrintable(command + ": " + item.label)) << command << item.path << item.outcome;
}

void TestDamagedCli::sensorCommandsEndCleanly() {
    QFETCH(QString, command);
    QFETCH(QString, path);
    QFETCH(DamageOutcome, outcome);

    const CliRun run = cli({command, path}, 20000);
    QVERIFY2(run.finished, "the command hung");
    QCOMPARE(run.status, QProcess::NormalExit);
    // 0: read; 1: refused with a message. Anything else is a crash or a usage error.
    QVERIFY2(run.exit_code == 0 || run.exit_code == 1, qPrintable(run.err));
    if (run.exit_code == 1)
        QVERIFY2(run.err.startsWith(QStringLiteral("trevano-cli %1: ").arg(command)), qPrintable(run.err));
    if (outcome == DamageOutcome::Readable) {
        QCOMPARE(run.exit_code, 0);
        QVERIFY(!run.out.isEmpty());
    }
    if (outcome == DamageOutcome::Unreadable)
        QCOMPARE(run.exit_code, 1);
}

void TestDamagedCli::indexListsSkippedRecordings() {
    const QString database_path = dir_.filePath("index.db");
    const CliRun run =
        cli({QStringLiteral("index"), dir_.filePath("card"), QStringLiteral("--db"), database_path});
    QVERIFY2(run.finished, "index hung");
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    for (const DamagedRecording& item : corpus_) {
        const QString name = QFileInfo(item.path).fileName();
        const bool skipped =
            run.out.contains(QStringLiteral("skipped %1: ").arg(QDir::toNativeSeparators(item.path)));
        if (item.outcome == DamageOutcome::Unreadable && item.listed)
            QVERIFY2(skipped, qPrintable(item.label + "\n" + run.out));
        if (item.outcome == DamageOutcome::Readable)
            QVERIFY2(!skipped && libraryRows(database_path).contains(name), qPrintable(item.label));
    }
}

void TestDamagedCli::scanTakesDamagedFilesUnderEveryMakesNames_data() {
    // Each make's name for the n-th file (MM: n as two digits), and a name of that make
    // that is cut short or carries a letter the camera never writes. A name the viewer's
    // file list takes (a recorder's kind and ".mp4" in it) is listed by the scan too, as
    // a recording without a start time; any other is skipped with the reason.
    QTest::addColumn<QString>("name_pattern");
    QTest::addColumn<QString>("half_named");
    QTest::addColumn<bool>("listed");
    QTest::newRow("recorder") << "rec_230501_12MM00_1.mp4"
                              << "rec_230501_12xx00_1.mp4" << true;
    QTest::newRow("recorder, no kind") << "rec_230501_12MM00_1.mp4"
                                       << "xyz_230501_120000_1.mp4" << false;
    QTest::newRow("novatek") << "Movie/2023_0501_12MM00_0MMF.MP4"
                             << "Movie/2023_0501_1200_001F.MP4" << false;
    QTest::newRow("blackvue") << "Record/20230501_12MM00_NF.mp4"
                              << "Record/20230501_120000_ZF.mp4" << false;
    QTest::newRow("70mai") << "Normal/NO20230501-12MM00-0000MM.MP4"
                           << "Normal/NO20230501-1200-000001.MP4" << false;
    QTest::newRow("thinkware") << "cont_rec/REC_2023_05_01_12_MM_00_F.MP4"
                               << "cont_rec/REC_2023_05_01_12_00_F.MP4" << true;
    QTest::newRow("tesla") << "TeslaCam/RecentClips/2023-05-01_12-MM-00-front.mp4"
                           << "TeslaCam/RecentClips/2023-05-01_12-00-00-bonnet.mp4" << false;
    QTest::newRow("gopro") << "DCIM/100GOPRO/GH01MMMM.MP4"
                           << "DCIM/100GOPRO/GH0X0001.MP4" << false;
}

// The card scan reads names, folders and movie headers: a damaged file under any make's
// name is listed as a recording or skipped with its reason, never dropped, and the scan
// ends cleanly however the file is damaged.
void TestDamagedCli::scanTakesDamagedFilesUnderEveryMakesNames() {
    QFETCH(QString, name_pattern);
    QFETCH(QString, half_named);
    QFETCH(bool, listed);
    QTemporaryDir card;
    QVERIFY(card.isValid());
    QStringList placed;
    int n = 0;
    for (const DamagedRecording& item : corpus_) {
        if (!QFileInfo(item.path).isFile())
            continue;
        // Minutes apart (MM), so no two files are views of one moment.
        const QString relative =
            QString(name_pattern)
                .replace(QLatin1String("MM"), QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        QVERIFY(QDir().mkpath(QFileInfo(card.filePath(relative)).path()));
        QVERIFY2(QFile::copy(item.path, card.filePath(relative)), qPrintable(relative));
        placed << relative;
        ++n;
    }
    QVERIFY(QDir().mkpath(QFileInfo(card.filePath(half_named)).path()));
    QFile half(card.filePath(half_named));
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.close();

    const CliRun run = cli({QStringLiteral("scan"), card.path()}, 20000);
    QVERIFY2(run.finished, "scan hung");
    QCOMPARE(run.status, QProcess::NormalExit);
    QVERIFY2(run.exit_code == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& relative : std::as_const(placed))
        QVERIFY2(run.out.contains(QLatin1Char('=') + relative + QLatin1Char('\t')) ||
                     run.out.contains(QLatin1Char('=') + relative + QLatin1Char('\n')),
                 qPrintable(relative + QStringLiteral(" is not a view of any recording:\n") + run.out));
    if (listed)
        QVERIFY2(run.out.contains(QLatin1Char('=') + half_named + QLatin1Char('\n')), qPrintable(run.out));
    else
        QVERIFY2(lines.contains(
                     QStringLiteral("skipped\t%1\tnot a recording name of any known camera").arg(half_named)),
                 qPrintable(run.out));
}

void TestDamagedCli::killedIndexKeepsPreviousLibrary() {
    const QString good = corpus_.first().path;
    const QString small = dir_.filePath("small-card");
    const QString large = dir_.filePath("large-card");
    writeGoodCopies(good, small, 2);
    writeGoodCopies(good, large, 3000);
    const QString database_path = dir_.filePath("killed.db");
    const CliRun first = cli({QStringLiteral("index"), small, QStringLiteral("--db"), database_path});
    QCOMPARE(first.exit_code, 0);
    const QStringList before = libraryRows(database_path);
    QCOMPARE(before.first(), QStringLiteral("ok"));
    QCOMPARE(before.size(), 4);

    // Killed at several points of the build: right after it starts writing, and later.
    for (const int delay_ms : {0, 10, 40}) {
        QProcess process;
        process.start(QStringLiteral(TREVANO_CLI),
                      {QStringLiteral("index"), large, QStringLiteral("--db"), database_path});
        QVERIFY(process.waitForStarted());
        // The rollback journal appears with the build's first write.
        QElapsedTimer waited;
        waited.start();
        const QString journal = database_path + QStringLiteral("-journal");
        while (!QFile::exists(journal) && process.state() == QProcess::Running && waited.elapsed() < 20000)
            QTest::qSleep(1);
        QTest::qSleep(delay_ms);
        QVERIFY2(
            process.state() == QProcess::Running,
            qPrintable(QStringLiteral("the build ended before it could be killed (%1 ms)").arg(delay_ms)));
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(libraryRows(database_path), before);
    }

    // The next build runs over what the killed ones left.
    const CliRun last = cli({QStringLiteral("index"), small, QStringLiteral("--db"), database_path});
    QCOMPARE(last.exit_code, 0);
    QCOMPARE(libraryRows(database_path), before);
}

QTEST_GUILESS_MAIN(TestDamagedCli)
#include "tst_damaged_cli.moc"
