#include "TrevanoVersion.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int exit_code = -1; // -1: crashed or killed at the time limit
    QString out;
    QString err;
};

// Runs a program with no display of any kind: what is asked here must not need one.
Run run(const QString& program, const QStringList& arguments, const QString& folder = QString(),
        const QByteArray& input = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.exit_code = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void addPrograms() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("trevano-cli") << QStringLiteral(TREVANO_CLI_PATH) << QStringLiteral("trevano-cli");
#ifdef TREVANO_VIEWER_PATH
    QTest::newRow("trevano") << QStringLiteral(TREVANO_VIEWER_PATH) << QStringLiteral("trevano");
#endif
}

// The commands trevano-cli --help lists: the first word of each usage line under "commands:".
QStringList cliCommands() {
    const Run help = run(QStringLiteral(TREVANO_CLI_PATH), {QStringLiteral("--help")});
    QStringList commands;
    bool in_commands = false;
    for (const QString& line : help.out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("commands:")) {
            in_commands = true;
            continue;
        }
        if (in_commands && line.isEmpty())
            break;
        static const QRegularExpression usage(QStringLiteral("^  ([a-z]+)( |$)"));
        if (const auto match = usage.match(line); in_commands && match.hasMatch())
            if (!commands.contains(match.captured(1)))
                commands << match.captured(1);
    }
    return commands;
}

} // namespace

// The two programs' --version, --help and build-time manual page, as the programs give them,
// and the command line's help against what its commands take.
class TestProgramHelp : public QObject {
    Q_OBJECT
private slots:
    void version_data() { addPrograms(); }
    void version();
    void help_data() { addPrograms(); }
    void help();
    void manPage_data() { addPrograms(); }
    void manPage();
    void commandHelp();
    void everyListedOptionIsTaken();
};

void TestProgramHelp::version() {
    QFETCH(QString, program);
    QFETCH(QString, name);
    const Run version = run(program, {QStringLiteral("--version")});
    QCOMPARE(version.exit_code, 0);
    QCOMPARE(version.out, QStringLiteral("%1 %2\n").arg(name, QLatin1String(trevano::kVersion)));
}

void TestProgramHelp::help() {
    QFETCH(QString, program);
    QFETCH(QString, name);
    const Run help = run(program, {QStringLiteral("--help")});
    QCOMPARE(help.exit_code, 0);
    QVERIFY2(help.out.startsWith(QStringLiteral("usage: %1 ").arg(name)), qPrintable(help.out));
    QVERIFY2(help.out.contains(QLatin1String("--version")), qPrintable(help.out));
}

void TestProgramHelp::manPage() {
    QFETCH(QString, program);
    QFETCH(QString, name);
    const Run page = run(program, {QStringLiteral("--write-man-page")});
    QVERIFY2(page.exit_code == 0, qPrintable(page.err)); // a table that contradicts itself fails here
    QVERIFY2(page.out.contains(QStringLiteral(".TH %1 1 \"%2\" \"Trevano %3\"")
                                   .arg(name.toUpper(), QLatin1String(trevano::kReleaseDate),
                                        QLatin1String(trevano::kVersion))),
             qPrintable(page.out.left(400)));
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        QSKIP("groff is not installed");
    const Run checked = run(groff, {"-man", "-ww", "-z", "-Tutf8"}, QString(), page.out.toUtf8());
    QCOMPARE(checked.exit_code, 0);
    QVERIFY2(checked.err.isEmpty(), qPrintable(checked.err));
    if (name == QLatin1String("trevano-cli")) {
        // Every command has its section.
        const QStringList commands = cliCommands();
        QVERIFY(commands.size() >= 10);
        for (const QString& command : commands)
            QVERIFY2(page.out.contains(QStringLiteral("\n.SS %1\n").arg(command)), qPrintable(command));
    }
}

void TestProgramHelp::commandHelp() {
    const QStringList commands = cliCommands();
    QVERIFY(commands.contains(QLatin1String("mkdemo")) && commands.contains(QLatin1String("export")));
    for (const QString& command : commands) {
        const Run help = run(QStringLiteral(TREVANO_CLI_PATH), {command, QStringLiteral("--help")});
        QCOMPARE(help.exit_code, 0);
        QVERIFY2(help.out.startsWith(QStringLiteral("usage: trevano-cli %1").arg(command)),
                 qPrintable(help.out));
    }
}

// An option the help lists that the command then refuses as unknown is a help that lies.
// Each option is given alone (with the value 1 when it takes one): the command then stops
// at something else, a missing file or argument, never at the option.
void TestProgramHelp::everyListedOptionIsTaken() {
    QTemporaryDir folder; // nothing the commands might write lands beside the tests
    QVERIFY(folder.isValid());
    static const QRegularExpression option_line(QStringLiteral("^  (-[-a-z]+)( \\S+)?( |$)"));
    int checked = 0;
    for (const QString& command : cliCommands()) {
        const Run help = run(QStringLiteral(TREVANO_CLI_PATH), {command, QStringLiteral("--help")});
        const QString options = help.out.section(QStringLiteral("\noptions:\n"), 1);
        for (const QString& line : options.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = option_line.match(line);
            if (!match.hasMatch())
                continue;
            const QString option = match.captured(1);
            QStringList arguments{command, option};
            if (!match.captured(2).isEmpty())
                arguments << QStringLiteral("1");
            const Run result = run(QStringLiteral(TREVANO_CLI_PATH), arguments, folder.path());
            QVERIFY2(result.exit_code > 0, qPrintable(arguments.join(' ')));
            for (const QString& refusal :
                 {QStringLiteral("unexpected argument '%1'"), QStringLiteral("unknown option '%1'")})
                QVERIFY2(!result.err.contains(refusal.arg(option)),
                         qPrintable(arguments.join(' ') + QStringLiteral(": ") + result.err));
            ++checked;
        }
    }
    QVERIFY2(checked >= 40, qPrintable(QString::number(checked)));
}

QTEST_GUILESS_MAIN(TestProgramHelp)
#include "tst_program_help.moc"
