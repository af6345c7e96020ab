#include "DamagedRecordingCorpus.h"

#include "CliRun.h"
#include "SetupTestRecords.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trevano;
using namespace trevano::test;

namespace {

bool runToEnd(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(TREVANO_CLI), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool wellFormedXml(const QByteArray& document) {
    QXmlStreamReader xml(document);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// A complete .xlsx is a zip archive ending with its central directory.
bool completeWorkbook(const QByteArray& bytes) {
    return bytes.startsWith("PK\x03\x04") && bytes.right(64).contains(QByteArray("PK\x05\x06", 4));
}

// The file-size limit makes every write past `limit_bytes` fail with EFBIG, as a full
// card fails with ENOSPC: the program sees a write error part-way through its save.
// SIGXFSZ is ignored, so the write returns the error instead of ending the program.
CliOptions limitedFileSize(rlim_t limit_bytes) {
    CliOptions options;
    options.in_child = [limit_bytes] {
        const rlimit limit{limit_bytes, limit_bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_IGN);
    };
    return options;
}

// The columns of a table of saves: how to write an earlier file and the save to test.
void addSaveColumns() {
    QTest::addColumn<QString>("file_name");
    QTest::addColumn<QStringList>("earlier"); // writes the earlier file ("@" is the target)
    QTest::addColumn<QStringList>("newer");   // the save under test
    QTest::addColumn<QString>("kind");
}

// Every save of the command line.
void addSaveRows() {
    addSaveColumns();

    QTest::newRow("configuration file")
        << "user_setup.cfg" << QStringList{}
        << QStringList{"config", "set", "@", "quality=Compact", "mic=off"} << "cfg";
    QTest::newRow("Road Track KML") << "trace.kml" << QStringList{"kml", "--db", "@small", "-o", "@"}
                                    << QStringList{"kml", "--db", "@large", "-o", "@"} << "xml";
    QTest::newRow("GPX") << "trace.gpx" << QStringList{"gpx", "--db", "@small", "-o", "@"}
                         << QStringList{"gpx", "--db", "@large", "-o", "@"} << "xml";
#ifdef TREVANO_CLI_WRITES_REPORTS
    QTest::newRow("ECO workbook") << "eco.xlsx" << QStringList{"eco", "--db", "@small", "--xlsx", "@"}
                                  << QStringList{"eco", "--db", "@large", "--xlsx", "@"} << "xlsx";
    QTest::newRow("ECO report PDF") << "eco.pdf" << QStringList{"eco", "--db", "@small", "--pdf", "@"}
                                    << QStringList{"eco", "--db", "@large", "--pdf", "@"} << "pdf";
#endif
}

// The columns of a row of addSaveRows() (or of the killed saves' table).
struct SaveRow {
    QString file_name;
    QStringList earlier;
    QStringList newer;
    QString kind;
};

SaveRow currentSaveRow() {
    QFETCH(QString, file_name);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, newer);
    QFETCH(QString, kind);
    return {file_name, earlier, newer, kind};
}

QStringList temporariesOf(const QString& folder, const QString& file_name) {
    return QDir(folder).entryList({QStringLiteral(".*") + file_name + QStringLiteral("*")},
                                  QDir::Files | QDir::Hidden);
}

} // namespace

// Saves killed part-way, with a real SIGKILL of the command line at many points of its
// run: the target is always the earlier file or the complete new one, never a torn mix.
class TestInterruptedSaves : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killedSaveKeepsPreviousFile_data();
    void killedSaveKeepsPreviousFile();
    void failedWritesKeepPreviousFile_data();
    void failedWritesKeepPreviousFile();
    void saveKeepsModeAndOwner_data();
    void saveKeepsModeAndOwner();

private:
    QStringList resolve(QStringList arguments, const QString& target) const;
    bool writeEarlier(const SaveRow& row, const QString& target) const;
    QString writeEarlierIn(const QTemporaryDir& folder, const SaveRow& row) const;

    QTemporaryDir dir_;
    QString small_db_;
    QString large_db_;
};

void TestInterruptedSaves::initTestCase() {
    QVERIFY(dir_.isValid());
    QString error;
    const QList<DamagedRecording> corpus = DamagedRecordingCorpus::write(dir_.filePath("card"), &error);
    QVERIFY2(!corpus.isEmpty(), qPrintable(error));
    // Two libraries: the earlier file is saved from the small one, the new one from the
    // large one, so the two differ.
    const QString small = dir_.filePath("small");
    QVERIFY(QDir().mkpath(small));
    QVERIFY(QFile::copy(corpus.first().path, small + "/rec_141023_120000_1.mp4"));
    small_db_ = dir_.filePath("small.db");
    large_db_ = dir_.filePath("large.db");
    QVERIFY(runToEnd({"index", small, "--db", small_db_}));
    QVERIFY(runToEnd({"index", dir_.filePath("card"), "--db", large_db_}));
}

void TestInterruptedSaves::killedSaveKeepsPreviousFile_data() {
    addSaveColumns();

    QTest::newRow("Road Track KML") << "trace.kml" << QStringList{"kml", "--db", "@small", "-o", "@"}
                                    << QStringList{"kml", "--db", "@large", "-o", "@"} << "xml";
    QTest::newRow("GPX") << "trace.gpx" << QStringList{"gpx", "--db", "@small", "-o", "@"}
                         << QStringList{"gpx", "--db", "@large", "-o", "@"} << "xml";
#ifdef TREVANO_CLI_WRITES_REPORTS
    QTest::newRow("ECO workbook") << "eco.xlsx" << QStringList{"eco", "--db", "@small", "--xlsx", "@"}
                                  << QStringList{"eco", "--db",    "@large",    "--xlsx",
                                                 "@",   "--plate", "12 GA 3456"}
                                  << "xlsx";
#endif
    QTest::newRow("configuration file")
        << "user_setup.cfg" << QStringList{}
        << QStringList{"config", "set", "@", "quality=Compact", "mic=off"} << "cfg";
}

void TestInterruptedSaves::killedSaveKeepsPreviousFile() {
    const SaveRow row = currentSaveRow();

    const QString target = dir_.filePath(row.file_name);
    // The complete new file, and how long the save takes from start to end.
    QVERIFY(writeEarlier(row, target));
    const QByteArray before = testing::readWholeFile(target);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(runToEnd(resolve(row.newer, target)));
    const qint64 run_ms = std::max<qint64>(timer.elapsed(), 10);
    const QByteArray after = testing::readWholeFile(target);
    QVERIFY(after != before);

    int killed = 0;
    for (int step = 0; step < 16; ++step) {
        QVERIFY(writeEarlier(row, target));
        // A killed save may leave its temporary file; only new ones count below.
        const QStringList temporaries_before = temporariesOf(dir_.path(), row.file_name);
        QProcess process;
        process.start(QStringLiteral(TREVANO_CLI), resolve(row.newer, target));
        QVERIFY(process.waitForStarted());
        QTest::qSleep(int(run_ms * step / 16));
        if (process.state() == QProcess::Running) {
            ::kill(pid_t(process.processId()), SIGKILL);
            ++killed;
        }
        QVERIFY(process.waitForFinished());
        const QByteArray now = testing::readWholeFile(target);
        if (row.kind == QLatin1String("xlsx")) {
            // The workbook carries its creation time: compare by completeness.
            QVERIFY2(now == before || completeWorkbook(now), qPrintable(QStringLiteral("step %1").arg(step)));
        } else {
            QVERIFY2(now == before || now == after, qPrintable(QStringLiteral("step %1").arg(step)));
            if (row.kind == QLatin1String("xml"))
                QVERIFY(wellFormedXml(now));
        }
        // No temporary file is left beside the target by a finished save.
        if (process.exitStatus() == QProcess::NormalExit)
            QCOMPARE(temporariesOf(dir_.path(), row.file_name), temporaries_before);
    }
    QVERIFY2(killed > 0, "no save was still running when the kill came");
}

QStringList TestInterruptedSaves::resolve(QStringList arguments, const QString& target) const {
    for (QString& argument : arguments) {
        if (argument == QLatin1String("@"))
            argument = target;
        else if (argument == QLatin1String("@small"))
            argument = small_db_;
        else if (argument == QLatin1String("@large"))
            argument = large_db_;
    }
    return arguments;
}

bool TestInterruptedSaves::writeEarlier(const SaveRow& row, const QString& target) const {
    if (row.kind == QLatin1String("cfg"))
        return testing::writeWholeFile(target,
                                       SetupInfoCodec::encodeToByteArray(testing::sampleSetupRecord()) +
                                           QByteArray("tail kept by every save"));
    return runToEnd(resolve(row.earlier, target));
}

// The target of the row's save in a folder of its own, holding the earlier file; empty
// when the folder or the earlier file could not be made.
QString TestInterruptedSaves::writeEarlierIn(const QTemporaryDir& folder, const SaveRow& row) const {
    const QString target = folder.filePath(row.file_name);
    return folder.isValid() && writeEarlier(row, target) ? target : QString();
}

void TestInterruptedSaves::failedWritesKeepPreviousFile_data() {
    addSaveRows();
}

// A save whose writes fail part-way (a full card) leaves the earlier file byte for byte,
// says which file and why, and ends with a failure status.
void TestInterruptedSaves::failedWritesKeepPreviousFile() {
    const SaveRow row = currentSaveRow();
    QTemporaryDir folder;
    const QString target = writeEarlierIn(folder, row);
    QVERIFY(!target.isEmpty());
    const QByteArray before = testing::readWholeFile(target);
    QVERIFY(!before.isEmpty());

    // Far less than any of the new files: the first block of the save fails; half the
    // earlier file: the save fails part-way (for the workbook, after its pictures).
    for (const rlim_t limit_bytes : {rlim_t(16), rlim_t(before.size() / 2)}) {
        const CliRun run = runCli(resolve(row.newer, target), limitedFileSize(limit_bytes));
        const QByteArray context =
            QByteArray::number(qulonglong(limit_bytes)) + " bytes: " + run.err.toUtf8();
        QVERIFY(run.finished);
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY2(run.exit_code != 0, context.constData());
        QVERIFY2(run.err.contains(target), context.constData());
        const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
        QVERIFY2(run.err.contains(reason), context.constData());
        QCOMPARE(testing::readWholeFile(target), before);
        QCOMPARE(temporariesOf(folder.path(), row.file_name), QStringList());
    }
}

void TestInterruptedSaves::saveKeepsModeAndOwner_data() {
    addSaveRows();
}

// A replaced file keeps its permissions and, for a save by the super-user, its owner
// and group.
void TestInterruptedSaves::saveKeepsModeAndOwner() {
    const SaveRow row = currentSaveRow();
    QTemporaryDir folder;
    const QString target = writeEarlierIn(folder, row);
    QVERIFY(!target.isEmpty());
    const QByteArray native = QFile::encodeName(target);
    QCOMPARE(::chmod(native.constData(), 0640), 0);
    const bool as_root = ::geteuid() == 0;
    constexpr uid_t kOwner = 4321;
    constexpr gid_t kGroup = 4322;
    if (as_root)
        QCOMPARE(::chown(native.constData(), kOwner, kGroup), 0);
    const QByteArray before = testing::readWholeFile(target);

    const CliRun run = runCli(resolve(row.newer, target));
    QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.err));
    QVERIFY(testing::readWholeFile(target) != before);
    struct stat status {};
    QCOMPARE(::stat(native.constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0640);
    if (as_root) {
        QCOMPARE(status.st_uid, kOwner);
        QCOMPARE(status.st_gid, kGroup);
    }
}

QTEST_GUILESS_MAIN(TestInterruptedSaves)
#include "tst_interrupted_saves.moc"
