#include "core/library/LibraryLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

Q_DECLARE_METATYPE(LibraryLocation::Move::Outcome)

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

} // namespace

class TestLibraryLocation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void libraryLivesInTheUserDataFolder();
    void movesFromBesideTheProgram_data();
    void movesFromBesideTheProgram();
    void folderInTheWayStaysBesideTheProgram();
    void dataFolderThatCannotBeMadeKeepsTheLibrary();
};

void TestLibraryLocation::initTestCase() {
    // Never the user's own data folder.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLibraryLocation::libraryLivesInTheUserDataFolder() {
    QTemporaryDir program_folder; // a program folder that can be written is not used
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Trevano"));
    const QString viewer_folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setApplicationName(QStringLiteral("trevano-cli"));
    // The command line names the viewer's library, not one of its own.
    QCOMPARE(LibraryLocation::userDataFolder(), viewer_folder);
    QCOMPARE(LibraryLocation::databasePath(), QDir(viewer_folder).filePath("blackbox.db"));
    QCOMPARE(LibraryLocation::tracePath(), QDir(viewer_folder).filePath("trace.kml"));
    QCOMPARE(LibraryLocation::dataFolder(), viewer_folder);
    QVERIFY(QFileInfo(viewer_folder).isDir());
    QVERIFY(!LibraryLocation::databasePath().startsWith(program_folder.path()));
    QCoreApplication::setApplicationName(name);
}

void TestLibraryLocation::movesFromBesideTheProgram_data() {
    QTest::addColumn<QStringList>("beside");  // files beside the program before
    QTest::addColumn<QStringList>("in_data"); // files in the data folder before
    QTest::addColumn<QStringList>("moved");   // outcome per file found beside, in order
    QTest::addColumn<QStringList>("left");    // files beside the program after

    QTest::newRow("library and track")
        << QStringList{"blackbox.db", "trace.kml"} << QStringList{}
        << QStringList{"blackbox.db Moved", "trace.kml Moved"} << QStringList{};
    QTest::newRow("data folder has one")
        << QStringList{"blackbox.db", "trace.kml"} << QStringList{"blackbox.db"}
        << QStringList{"blackbox.db KeptBoth", "trace.kml Moved"} << QStringList{"blackbox.db"};
    QTest::newRow("journal goes with the library")
        << QStringList{"blackbox.db", "blackbox.db-journal"} << QStringList{}
        << QStringList{"blackbox.db Moved", "blackbox.db-journal Moved"} << QStringList{};
    QTest::newRow("journal stays with a kept library")
        << QStringList{"blackbox.db", "blackbox.db-journal"} << QStringList{"blackbox.db"}
        << QStringList{"blackbox.db KeptBoth"} << QStringList{"blackbox.db", "blackbox.db-journal"};
    QTest::newRow("nothing beside") << QStringList{} << QStringList{"blackbox.db"} << QStringList{}
                                    << QStringList{};
}

void TestLibraryLocation::movesFromBesideTheProgram() {
    QFETCH(QStringList, beside);
    QFETCH(QStringList, in_data);
    QFETCH(QStringList, moved);
    QFETCH(QStringList, left);

    QTemporaryDir root;
    const QString program = root.filePath("bin");
    const QString data = root.filePath("share/Trevano");
    QVERIFY(QDir().mkpath(program));
    for (const QString& name : beside)
        QVERIFY(writeFile(QDir(program).filePath(name), "old " + name.toUtf8()));
    for (const QString& name : in_data)
        QVERIFY(writeFile(QDir(data).filePath(name), "new " + name.toUtf8()));

    QStringList outcomes;
    for (const LibraryLocation::Move& move : LibraryLocation::moveFromProgramFolder(program, data)) {
        const char* words[] = {"Moved", "KeptBoth", "NotMoved"};
        outcomes << QFileInfo(move.from).fileName() + ' ' + words[int(move.outcome)];
        QCOMPARE(move.to, QDir(data).filePath(QFileInfo(move.from).fileName()));
    }
    QCOMPARE(outcomes, moved);
    QCOMPARE(QDir(program).entryList(QDir::Files), left);
    // Nothing is lost: what the data folder held stays, what moved arrived whole, what
    // was left is as it was.
    for (const QString& name : in_data)
        QCOMPARE(contents(QDir(data).filePath(name)), "new " + name.toUtf8());
    for (const QString& name : beside) {
        if (left.contains(name))
            QCOMPARE(contents(QDir(program).filePath(name)), "old " + name.toUtf8());
        else
            QCOMPARE(contents(QDir(data).filePath(name)), "old " + name.toUtf8());
    }
    // A second start finds nothing more to do.
    for (const LibraryLocation::Move& move : LibraryLocation::moveFromProgramFolder(program, data))
        QCOMPARE(move.outcome, LibraryLocation::Move::Outcome::KeptBoth);
}

void TestLibraryLocation::folderInTheWayStaysBesideTheProgram() {
    QTemporaryDir root;
    const QString program = root.filePath("bin");
    QVERIFY(QDir().mkpath(QDir(program).filePath("blackbox.db")));
    const auto moves = LibraryLocation::moveFromProgramFolder(program, root.filePath("data"));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0].outcome, LibraryLocation::Move::Outcome::NotMoved);
    QCOMPARE(moves[0].reason, QStringLiteral("it is not a regular file"));
    QVERIFY(QFileInfo(QDir(program).filePath("blackbox.db")).isDir());
}

void TestLibraryLocation::dataFolderThatCannotBeMadeKeepsTheLibrary() {
    QTemporaryDir root;
    const QString program = root.filePath("bin");
    QVERIFY(writeFile(QDir(program).filePath("blackbox.db"), "library"));
    // A file where the data folder's parent should be: the folder cannot be made.
    QVERIFY(writeFile(root.filePath("share"), "in the way"));
    const auto moves = LibraryLocation::moveFromProgramFolder(program, root.filePath("share/Trevano"));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0].outcome, LibraryLocation::Move::Outcome::NotMoved);
    QVERIFY2(moves[0].reason.contains("could not be made"), qPrintable(moves[0].reason));
    QCOMPARE(contents(QDir(program).filePath("blackbox.db")), QByteArray("library"));
}

QTEST_GUILESS_MAIN(TestLibraryLocation)
#include "tst_library_location.moc"
