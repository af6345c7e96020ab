#include "core/library/AtomicFile.h"
#include "core/library/TrackFileError.h"

#include <QtTest>

#include "SetupTestRecords.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace trevano;
using testing::readWholeFile;
using testing::writeWholeFile;

// The one safe save behind the configuration file, the track exports, the workbook, the
// report PDFs and the pictures.
class TestAtomicFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList temporaries(const QString& name) const {
        return QDir(dir_.path())
            .entryList({QStringLiteral(".") + name + QStringLiteral("*")},
                       QDir::Files | QDir::Hidden | QDir::System);
    }

private slots:
    void init() { AtomicFile::failWritesForTesting(0); }
    void cleanup() { AtomicFile::failWritesForTesting(0); }

    void failedWriteLeavesTheEarlierFile_data() {
        QTest::addColumn<int>("error_number");
        QTest::addColumn<int>("after_bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk at once") << ENOSPC << 0 << "the disk is full";
        QTest::newRow("full disk part-way") << ENOSPC << 4000 << "the disk is full";
        QTest::newRow("file too large") << EFBIG << 100 << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("input-output error") << EIO << 9999 << QString::fromLocal8Bit(std::strerror(EIO));
    }
    // Whatever point the writes fail at, the earlier file stays byte for byte, the reason
    // is the real one and no temporary file is left.
    void failedWriteLeavesTheEarlierFile() {
        QFETCH(int, error_number);
        QFETCH(int, after_bytes);
        QFETCH(QString, reason);
        const QString name = QStringLiteral("track-%1.kml").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString file = path(name);
        const QByteArray before("<kml>the earlier export</kml>");
        QVERIFY(writeWholeFile(file, before));

        AtomicFile::failWritesForTesting(error_number, after_bytes);
        const AtomicFile::Result result = AtomicFile::save(file, QByteArray(10000, 'n'));
        QVERIFY(!result.saved());
        QCOMPARE(result.reason, reason);
        QCOMPARE(readWholeFile(file), before);
        QCOMPARE(temporaries(name), QStringList());

        // The throwing form names the file.
        try {
            AtomicFile::write(file, QByteArray(10000, 'n'));
            QFAIL("no error");
        } catch (const TrackFileError& error) {
            QVERIFY2(error.message().contains(file), qPrintable(error.message()));
            QVERIFY2(error.message().contains(reason), qPrintable(error.message()));
        }
        QCOMPARE(readWholeFile(file), before);
    }

    void replacedFileKeepsItsMode_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0604") << 0604;
    }
    void replacedFileKeepsItsMode() {
        QFETCH(int, mode);
        const QString file = path(QStringLiteral("mode-%1.cfg").arg(mode, 0, 8));
        const QByteArray native = QFile::encodeName(file);
        QVERIFY(writeWholeFile(file, "earlier"));
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        QVERIFY2(AtomicFile::save(file, "newer").saved(), "save failed");
        QCOMPARE(readWholeFile(file), QByteArray("newer"));
        struct stat status {};
        QCOMPARE(::stat(native.constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), mode);
    }

    // A save by the super-user (a card prepared with sudo) leaves the user's file theirs.
    void saveAsRootKeepsOwnerAndGroup() {
        if (::geteuid() != 0)
            QSKIP("only the super-user can give a file to another user");
        const QString file = path(QStringLiteral("owned.cfg"));
        const QByteArray native = QFile::encodeName(file);
        QVERIFY(writeWholeFile(file, "earlier"));
        QCOMPARE(::chown(native.constData(), 1234, 2345), 0);
        QVERIFY(AtomicFile::save(file, "newer").saved());
        struct stat status {};
        QCOMPARE(::stat(native.constData(), &status), 0);
        QCOMPARE(int(status.st_uid), 1234);
        QCOMPARE(int(status.st_gid), 2345);
    }

    void newFileFollowsTheUmask() {
        const mode_t mask = ::umask(027);
        const QString file = path(QStringLiteral("new.kml"));
        const bool saved = AtomicFile::save(file, "new").saved();
        ::umask(mask);
        QVERIFY(saved);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0640);
    }

    // A link stays a link: the file it points to gets the new contents.
    void linkedFileIsReplacedThroughTheLink() {
        const QString file = path(QStringLiteral("real.gpx"));
        const QString link = path(QStringLiteral("link.gpx"));
        QVERIFY(writeWholeFile(file, "earlier"));
        QVERIFY(QFile::link(file, link));
        QVERIFY(AtomicFile::save(link, "newer").saved());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readWholeFile(file), QByteArray("newer"));
    }

    void onlyRegularFilesAreReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
    }
    void onlyRegularFilesAreReplaced() {
        QFETCH(QString, kind);
        const QString target = path(QStringLiteral("special-") + kind);
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0644), 0);
        const AtomicFile::Result result = AtomicFile::save(target, "contents");
        QVERIFY(!result.saved());
        QVERIFY2(result.reason.contains(QStringLiteral("not a regular file")), qPrintable(result.reason));
        const QFileInfo still(target);
        QVERIFY(still.exists() && !still.isFile());
    }

    void missingFolderIsReported() {
        const AtomicFile::Result result = AtomicFile::save(path(QStringLiteral("none/file.kml")), "x");
        QVERIFY(!result.saved());
        QCOMPARE(result.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
