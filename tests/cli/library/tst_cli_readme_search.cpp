#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

// The demo writes eight recordings of 30 to 60 s each: give it time on a busy machine.
constexpr int kMkdemoTimeout_ms = 480000;

// The lines of the README's command-line block that start with the given words.
QStringList readmeLines(const QString& start) {
    QFile readme(QStringLiteral(TREVANO_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (line.startsWith(QLatin1String("    ")) && trimmed.startsWith(start))
            lines << trimmed;
    }
    return lines;
}

} // namespace

// The search the README shows, run as a reader would run it on the demo recordings.
class TestCliReadmeSearch : public QObject {
    Q_OBJECT
private slots:
    void readmeSearchFindsDemoRecordings();
    void helpNamesTheViewersLibrary();
};

void TestCliReadmeSearch::helpNamesTheViewersLibrary() {
    QTemporaryDir data;
    QVERIFY(data.isValid());
    test::CliOptions options;
    options.environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
    const test::CliRun help = test::runCli({QStringLiteral("--help")}, options);
    QVERIFY(help.finished);
    QCOMPARE(help.exit_code, 0);
    // The viewer's data folder, not one named after the command-line program.
    QVERIFY2(
        help.out.contains(QStringLiteral("the viewer's library: %1/Trevano/blackbox.db\n").arg(data.path())),
        qPrintable(help.out));
    QVERIFY2(help.out.contains(
                 QStringLiteral("the viewer's Road Track export: %1/Trevano/trace.kml\n").arg(data.path())),
             qPrintable(help.out));
    // Asking does not make the folder.
    QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("Trevano"))));
}

void TestCliReadmeSearch::readmeSearchFindsDemoRecordings() {
    // The G-sensor example (the README's other searches need places or a server).
    const QStringList examples = readmeLines(QStringLiteral("trevano-cli search --db blackbox.db --kinds "));
    QCOMPARE(examples.size(), 1);
    // The example as written; its comment (after '#'), if any, is not part of the command.
    QStringList arguments = examples[0]
                                .section(QLatin1Char('#'), 0, 0)
                                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    arguments.removeFirst(); // trevano-cli

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString card = dir.filePath(QStringLiteral("card"));
    const QString database = dir.filePath(QStringLiteral("blackbox.db"));
    test::CliOptions slow;
    slow.timeout_ms = kMkdemoTimeout_ms;
    const test::CliRun demo = test::runCli({QStringLiteral("mkdemo"), card}, slow);
    QVERIFY2(demo.finished && demo.exit_code == 0, qPrintable(demo.err));
    const test::CliRun index =
        test::runCli({QStringLiteral("index"), card, QStringLiteral("--db"), database});
    QVERIFY2(index.finished && index.exit_code == 0, qPrintable(index.err));

    // The example's library is the one just built (the README names it relative to the
    // folder it is run in).
    const qsizetype db = arguments.indexOf(QStringLiteral("--db"));
    QVERIFY(db >= 0 && db + 1 < arguments.size());
    QCOMPARE(arguments[db + 1], QStringLiteral("blackbox.db"));
    arguments[db + 1] = database;
    const test::CliRun search = test::runCli(arguments);
    QVERIFY2(search.finished && search.exit_code == 0, qPrintable(search.err));
    const QStringList found = search.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(!found.isEmpty(),
             qPrintable(examples[0] + QStringLiteral(" found nothing on the demo recordings")));
    // The example asks for event recordings only.
    for (const QString& name : found)
        QVERIFY2(name.startsWith(QLatin1String("evt_")), qPrintable(name));
}

QTEST_GUILESS_MAIN(TestCliReadmeSearch)
#include "tst_cli_readme_search.moc"
