#include "CliRun.h"
#include "SetupTestRecords.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace trevano;
using namespace trevano::test;

// The configuration command with paths and values that must be refused quickly and
// without touching the file: a FIFO in place of the file, dates the record cannot hold.
class TestConfigFileCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void fifoIsRefusedAtOnce_data() {
        QTest::addColumn<QStringList>("arguments"); // "@" is the FIFO
        QTest::newRow("show") << QStringList{"config", "show", "@"};
        QTest::newRow("set") << QStringList{"config", "set", "@", "quality=High"};
    }
    // Opening a FIFO for reading waits for a writer that never comes: the command must
    // not open it. The program is killed after a time limit, so a hang fails the test
    // instead of stopping it.
    void fifoIsRefusedAtOnce() {
        QFETCH(QStringList, arguments);
        const QString fifo = dir_.filePath(QStringLiteral("fifo-%1.cfg").arg(QTest::currentDataTag()));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
        for (QString& argument : arguments)
            if (argument == QLatin1String("@"))
                argument = fifo;

        CliOptions options;
        options.timeout_ms = 10000;
        QElapsedTimer timer;
        timer.start();
        const CliRun run = runCli(arguments, options);
        QVERIFY2(run.finished, "the command was still waiting on the FIFO");
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(run.status, QProcess::NormalExit);
        QVERIFY(run.exit_code != 0);
        QVERIFY2(run.err.contains(fifo), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("not a regular file")), qPrintable(run.err));
        QFileInfo still(fifo);
        QVERIFY(still.exists() && !still.isFile());
    }

    void userDateOutsideTheRecordIsRefused_data() {
        QTest::addColumn<QString>("assignment");
        QTest::newRow("1999-12-31") << "user_date=1999-12-31";
        QTest::newRow("1970-01-01") << "user_date=1970-01-01";
        QTest::newRow("0001-01-01") << "user_date=0001-01-01";
    }
    // The year is stored less 2000 in 16 bits: an earlier year would wrap to 65535.
    void userDateOutsideTheRecordIsRefused() {
        QFETCH(QString, assignment);
        const QString file = dir_.filePath(QStringLiteral("user_setup.cfg"));
        const QByteArray before =
            SetupInfoCodec::encodeToByteArray(testing::sampleSetupRecord()) + QByteArray("tail");
        QVERIFY(testing::writeWholeFile(file, before));

        const CliRun run = runCli({"config", "set", file, "quality=Compact", assignment});
        QVERIFY(run.finished);
        QCOMPARE(run.exit_code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("user_date")), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("2000-01-01 to 9999-12-31")), qPrintable(run.err));
        QCOMPARE(testing::readWholeFile(file), before);
    }

    void firstStorableDateIsStored() {
        const QString file = dir_.filePath(QStringLiteral("first.cfg"));
        QVERIFY(
            testing::writeWholeFile(file, SetupInfoCodec::encodeToByteArray(testing::sampleSetupRecord())));
        const CliRun run = runCli({"config", "set", file, "user_date=2000-01-01"});
        QVERIFY2(run.finished && run.exit_code == 0, qPrintable(run.err));
        const auto info = SetupInfoCodec::decodePrefix(testing::readWholeFile(file));
        QVERIFY(info);
        QCOMPARE(int(info->user_year), 0);
        QCOMPARE(int(info->user_month), 1);
        QCOMPARE(int(info->user_day), 1);
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestConfigFileCli)
#include "tst_config_file_cli.moc"
