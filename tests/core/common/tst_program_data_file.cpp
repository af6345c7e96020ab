#include "core/common/ProgramDataFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

// The skin bundle is found from the program's folder: in the installed layout
// (<prefix>/bin and <prefix>/share/trevano) and beside the program (a build tree).
class TestProgramDataFile : public QObject {
    Q_OBJECT
private slots:
    void findsTheFile_data();
    void findsTheFile();
};

void TestProgramDataFile::findsTheFile_data() {
    QTest::addColumn<QStringList>("present"); // files made below the temporary prefix
    QTest::addColumn<QString>("expected");    // the path found, relative to the prefix
    QTest::newRow("installed") << QStringList{"share/trevano/bundle.rcc"} << "share/trevano/bundle.rcc";
    QTest::newRow("build tree") << QStringList{"bin/bundle.rcc"} << "bin/bundle.rcc";
    QTest::newRow("both: the installed one")
        << QStringList{"bin/bundle.rcc", "share/trevano/bundle.rcc"} << "share/trevano/bundle.rcc";
    // Nothing there: the installed path, for the message that names the missing file.
    QTest::newRow("neither") << QStringList{} << "share/trevano/bundle.rcc";
    // A folder of the name is not the file.
    QTest::newRow("a folder where the file should be")
        << QStringList{"share/trevano/bundle.rcc/", "bin/bundle.rcc"} << "bin/bundle.rcc";
}

void TestProgramDataFile::findsTheFile() {
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QDir root(prefix.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    for (const QString& entry : present) {
        if (entry.endsWith(QLatin1Char('/'))) {
            QVERIFY(root.mkpath(entry));
            continue;
        }
        QVERIFY(root.mkpath(QFileInfo(entry).path()));
        QFile file(root.filePath(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(ProgramDataFile::path(root.filePath(QStringLiteral("bin")), QStringLiteral("../share/trevano"),
                                   QStringLiteral("bundle.rcc")),
             root.filePath(expected));
}

QTEST_GUILESS_MAIN(TestProgramDataFile)
#include "tst_program_data_file.moc"
