#include "core/library/AtomicFile.h"
#include "core/settings/SetupInfoCodec.h"
#include "core/settings/SetupInfoFile.h"

#include <QtTest>

#include "SetupTestRecords.h"

#include <cerrno>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace trevano;
using testing::readWholeFile;
using testing::sampleSetupRecord;
using testing::writeWholeFile;

namespace {

QByteArray patterned(qsizetype size_bytes, char seed) {
    QByteArray data(size_bytes, '\0');
    for (qsizetype i = 0; i < size_bytes; ++i)
        data[i] = char(seed + i * 7);
    return data;
}

} // namespace

class TestSetupInfoFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void loadReadsTheFirstFiftySixBytes_data() {
        QTest::addColumn<int>("size_bytes");
        QTest::newRow("exactly 56") << 56;
        QTest::newRow("100") << 100;
    }
    void loadReadsTheFirstFiftySixBytes() {
        QFETCH(int, size_bytes);
        const QByteArray data = patterned(size_bytes, 3);
        QVERIFY(writeWholeFile(path("load.cfg"), data));
        const auto loaded = SetupInfoFile::load(path("load.cfg"));
        QVERIFY2(loaded.info, qPrintable(loaded.error));
        QCOMPARE(SetupInfoCodec::encodeToByteArray(*loaded.info), data.left(56));
    }

    void shortFileIsRefusedNamingFileAndSize_data() {
        QTest::addColumn<int>("size_bytes");
        QTest::newRow("empty") << 0;
        QTest::newRow("20") << 20;
        QTest::newRow("55") << 55;
    }
    void shortFileIsRefusedNamingFileAndSize() {
        QFETCH(int, size_bytes);
        const QString file = path(QStringLiteral("short%1.cfg").arg(size_bytes));
        QVERIFY(writeWholeFile(file, patterned(size_bytes, 1)));
        const auto loaded = SetupInfoFile::load(file);
        QVERIFY(!loaded.info);
        QVERIFY2(loaded.error.contains(file), qPrintable(loaded.error));
        QVERIFY2(loaded.error.contains(QStringLiteral("is %1 bytes long").arg(size_bytes)),
                 qPrintable(loaded.error));
    }

    void missingFileIsReported() {
        const auto loaded = SetupInfoFile::load(path("missing.cfg"));
        QVERIFY(!loaded.info);
        QVERIFY(loaded.error.contains(path("missing.cfg")));
    }

    void saveCreatesAFiftySixByteFile() {
        const QString file = path("new.cfg");
        const auto saved = SetupInfoFile::save(file, sampleSetupRecord());
        QVERIFY2(saved.saved, qPrintable(saved.error));
        QCOMPARE(readWholeFile(file), SetupInfoCodec::encodeToByteArray(sampleSetupRecord()));
    }

    void saveKeepsTheTailOfALongerFile_data() {
        QTest::addColumn<int>("size_bytes");
        QTest::newRow("100 bytes, rewritten through a copy") << 100;
        QTest::newRow("2 MiB, written in place") << (2 << 20);
    }
    void saveKeepsTheTailOfALongerFile() {
        QFETCH(int, size_bytes);
        const QString file = path("long.cfg");
        const QByteArray before = patterned(size_bytes, 9);
        QVERIFY(writeWholeFile(file, before));
        const auto saved = SetupInfoFile::save(file, sampleSetupRecord());
        QVERIFY2(saved.saved, qPrintable(saved.error));
        const QByteArray after = readWholeFile(file);
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.left(56), SetupInfoCodec::encodeToByteArray(sampleSetupRecord()));
        QVERIFY(after.mid(56) == before.mid(56));
    }

    void saveOverAShortFileMakesAWholeRecord() {
        const QString file = path("short-target.cfg");
        QVERIFY(writeWholeFile(file, patterned(20, 5)));
        QVERIFY(SetupInfoFile::save(file, sampleSetupRecord()).saved);
        QCOMPARE(readWholeFile(file), SetupInfoCodec::encodeToByteArray(sampleSetupRecord()));
    }

    void loadedRecordSavesByteForByte() {
        // Fields the program does not interpret (bytes 16-17, 26-27, 32-35) come back unchanged.
        const QString file = path("carried.cfg");
        const QByteArray original = patterned(56, 42);
        QVERIFY(writeWholeFile(file, original));
        const auto loaded = SetupInfoFile::load(file);
        QVERIFY(loaded.info);
        const QString copy = path("carried-copy.cfg");
        QVERIFY(SetupInfoFile::save(copy, *loaded.info).saved);
        QCOMPARE(readWholeFile(copy), original);
    }

    void unwritableTargetsWriteNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << QStringLiteral("no-such-folder/user_setup.cfg");
        QTest::newRow("a folder") << QStringLiteral("folder.cfg");
    }
    void unwritableTargetsWriteNothing() {
        QFETCH(QString, name);
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("folder.cfg")));
        const auto saved = SetupInfoFile::save(path(name), sampleSetupRecord());
        QVERIFY(!saved.saved);
        QVERIFY2(saved.error.contains(path(name)), qPrintable(saved.error));
        QVERIFY(saved.error.contains(QStringLiteral("Nothing was written")));
        QVERIFY(!QFileInfo(path(name)).isFile());
    }

    void readOnlyFileIsLeftAlone() {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the super-user");
        const QString file = path("readonly.cfg");
        const QByteArray before = patterned(80, 2);
        QVERIFY(writeWholeFile(file, before));
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        const auto saved = SetupInfoFile::save(file, sampleSetupRecord());
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(!saved.saved);
        QCOMPARE(readWholeFile(file), before);
    }

    void failedWritesKeepTheEarlierFile_data() {
        QTest::addColumn<int>("error_number");
        QTest::addColumn<int>("after_bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full at the first byte") << ENOSPC << 0 << "the disk is full";
        QTest::newRow("disk full after 16 bytes") << ENOSPC << 16 << "the disk is full";
        QTest::newRow("file too large after 56 bytes")
            << EFBIG << 56 << QString::fromLocal8Bit(std::strerror(EFBIG));
    }
    // A full card: the earlier file stays byte for byte and the message names the file
    // and says why.
    void failedWritesKeepTheEarlierFile() {
        QFETCH(int, error_number);
        QFETCH(int, after_bytes);
        QFETCH(QString, reason);
        QTemporaryDir clean;
        const QString file = clean.filePath("user_setup.cfg");
        const QByteArray before = patterned(80, 5);
        QVERIFY(writeWholeFile(file, before));
        AtomicFile::failWritesForTesting(error_number, after_bytes);
        const auto saved = SetupInfoFile::save(file, sampleSetupRecord());
        AtomicFile::failWritesForTesting(0);
        QVERIFY(!saved.saved);
        QVERIFY2(saved.error.contains(file), qPrintable(saved.error));
        QVERIFY2(saved.error.contains(reason), qPrintable(saved.error));
        QCOMPARE(readWholeFile(file), before);
        QCOMPARE(QDir(clean.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user_setup.cfg"});
    }

    // Opening a FIFO for reading waits for a writer. Should the load still wait, the
    // test opens the writing end itself after a time limit, so it fails instead of hanging.
    void fifoIsRefusedWithoutWaiting() {
        const QString fifo = path("fifo.cfg");
        const QByteArray native = QFile::encodeName(fifo);
        QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        auto loading = std::async(std::launch::async, [fifo] { return SetupInfoFile::load(fifo); });
        const bool in_time = loading.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
        if (!in_time) {
            const int writer = ::open(native.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        }
        const auto loaded = loading.get();
        QVERIFY2(in_time, "the load waited on the FIFO");
        QVERIFY(!loaded.info);
        QVERIFY2(loaded.error.contains(fifo), qPrintable(loaded.error));
        QVERIFY2(loaded.error.contains(QStringLiteral("not a regular file")), qPrintable(loaded.error));

        const auto saved = SetupInfoFile::save(fifo, sampleSetupRecord());
        QVERIFY(!saved.saved);
        QVERIFY2(saved.error.contains(QStringLiteral("not a regular file")), qPrintable(saved.error));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    void saveKeepsNoTemporaryFilesBehind() {
        QTemporaryDir clean;
        const QString file = clean.filePath("user_setup.cfg");
        QVERIFY(writeWholeFile(file, patterned(70, 4)));
        QVERIFY(SetupInfoFile::save(file, sampleSetupRecord()).saved);
        QCOMPARE(QDir(clean.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"user_setup.cfg"});
    }
};

QTEST_GUILESS_MAIN(TestSetupInfoFile)
#include "tst_setup_info_file.moc"
