#include "help/BashCompletionWriter.h"
#include "help/HelpText.h"
#include "help/ManPageWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

namespace {

int runNothing(const QStringList&) {
    return 0;
}

QStringList configKeys() {
    return {QStringLiteral(".quality=Low|High  a line that starts with a dot"),
            QStringLiteral("path=C:\\card  a backslash")};
}

// A program with commands, its texts written to trip the writers: a line starting with a
// dot or a quote, backslashes, options inside running text.
ProgramHelp programWithCommands() {
    ProgramHelp help{
        .program = "demo-cli",
        .summary = "a program of the test's own",
        .forms = {"COMMAND [ARGUMENTS]", "--help | --version"},
        .description = ".dot at the start of a line\n'quote at the start of a line\n"
                       "a back\\slash, a well-known hyphen and the option --to in running text",
        .options =
            {
                {"--help", nullptr, ValueKind::None, "Print the help."},
                {"--version", nullptr, ValueKind::None, "Print the version."},
            },
        .sections = {{"FILES", "Kept here:\n\n  ~/.local/share/demo\n  .hidden/file"}},
    };
    help.commands = {
        {
            .name = "copy",
            .forms = {"SOURCE --to FOLDER"},
            .summary = "Copy SOURCE into FOLDER.",
            .operands = {{"SOURCE", ValueKind::File}},
            .options =
                {
                    {"--to", "FOLDER", ValueKind::Folder, "Where the copy goes."},
                    {"--mode", "MODE", ValueKind::Choice, "How to copy.", "fast exact"},
                    {"--blur", "LIST", ValueKind::ChoiceList, "What to blur.", "faces plates"},
                    {"--dry-run", nullptr, ValueKind::None, "Say what would be copied."},
                    {"--count", "N", ValueKind::Text, "How many copies."},
                },
            .run = &runNothing,
        },
        {
            .name = "config",
            .forms = {"show FILE", "set FILE KEY=VALUE..."},
            .summary = "Show or change a file.",
            .operands = {{"show|set", ValueKind::Choice, "", "show set"},
                         {"FILE", ValueKind::File},
                         {"KEY=VALUE", ValueKind::Text}},
            .run = &runNothing,
            .details = "The keys:",
            .more = &configKeys,
        },
    };
    return help;
}

// A program without commands, as the viewer is.
ProgramHelp programWithoutCommands() {
    return {
        .program = "demo-view",
        .summary = "a viewer of the test's own",
        .forms = {"[FILE | FOLDER]", "--trip FILE"},
        .description = "Shows things.",
        .operands = {{"FILE|FOLDER", ValueKind::FileOrFolder, "What to show."}},
        .options =
            {
                {"--trip", "FILE", ValueKind::File, "Show a trip."},
                {"--layout", "NAME", ValueKind::Choice, "A layout.", nullptr,
                 [] {
                     return QStringList{QStringLiteral("grid"), QStringLiteral("row")};
                 }},
                {"--help", nullptr, ValueKind::None, "Print the help."},
            },
    };
}

const CommandHelp& command(const ProgramHelp& help, const char* name) {
    for (const CommandHelp& command : help.commands)
        if (qstrcmp(command.name, name) == 0)
            return command;
    qFatal("no command %s", name);
}

struct ProcessResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

ProcessResult run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    ProcessResult result;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

constexpr const char* kBashCompletion = "/usr/share/bash-completion/bash_completion";

} // namespace

// The help table's writers: --help text, manual page, bash completion, and the check that
// stops the build on a table that contradicts itself.
class TestHelpWriters : public QObject {
    Q_OBJECT
private slots:
    void usageLines_data();
    void usageLines();
    void problems_data();
    void problems();
    void plainHelp();
    void escaped_data();
    void escaped();
    void synopsis_data();
    void synopsis();
    void manPageFormatsWithoutWarnings_data();
    void manPageFormatsWithoutWarnings();
    void bashCompletion_data();
    void bashCompletion();
};

void TestHelpWriters::usageLines_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("expected");
    // An option the form names stays where the form puts it; the others follow in brackets.
    QTest::newRow("options added to the form")
        << "copy"
        << QStringList{"copy SOURCE --to FOLDER [--mode MODE] [--blur LIST] [--dry-run] [--count N]"};
    QTest::newRow("one line per form")
        << "config" << QStringList{"config show FILE", "config set FILE KEY=VALUE..."};
}

void TestHelpWriters::usageLines() {
    QFETCH(QString, name);
    QFETCH(QStringList, expected);
    const ProgramHelp help = programWithCommands();
    QCOMPARE(HelpText::usageLines(command(help, qPrintable(name))), expected);
}

void TestHelpWriters::problems_data() {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("expected"); // empty: the table is sound
    QTest::newRow("sound") << 0 << "";
    QTest::newRow("form names an option not listed") << 1 << "copy: the form 'SOURCE --to FOLDER' names --to";
    QTest::newRow("option twice") << 2 << "copy: option --mode is listed twice";
    QTest::newRow("no description") << 3 << "copy: option --dry-run has no description";
    QTest::newRow("switch with a value") << 4 << "copy: option --dry-run must name its value";
    QTest::newRow("choice without choices") << 5 << "copy: option --mode must list choices";
    QTest::newRow("command twice") << 6 << "command copy is listed twice";
    QTest::newRow("nothing runs it") << 7 << "config: no function runs it";
    QTest::newRow("option without a dash") << 8 << "copy: option 'count' does not start with '-'";
}

void TestHelpWriters::problems() {
    QFETCH(int, fault);
    QFETCH(QString, expected);
    ProgramHelp help = programWithCommands();
    CommandHelp& copy = help.commands[0];
    switch (fault) {
    case 1:
        copy.options.removeFirst();
        break;
    case 2:
        copy.options.append(copy.options[1]);
        break;
    case 3:
        copy.options[3].description = "";
        break;
    case 4:
        copy.options[3].value = "X";
        break;
    case 5:
        copy.options[1].choices = nullptr;
        break;
    case 6:
        help.commands.append(copy);
        break;
    case 7:
        help.commands[1].run = nullptr;
        break;
    case 8:
        copy.options[4].name = "count";
        break;
    }
    const QStringList found = HelpText::problems(help);
    if (expected.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        QVERIFY(HelpText::problems(programWithoutCommands()).isEmpty());
        return;
    }
    QVERIFY2(found.size() == 1 && found.first().startsWith(expected), qPrintable(found.join('\n')));
}

void TestHelpWriters::plainHelp() {
    const ProgramHelp help = programWithCommands();
    const QString text = HelpText::program(help);
    QVERIFY2(text.startsWith(QLatin1String("usage: demo-cli COMMAND [ARGUMENTS]\n"
                                           "       demo-cli --help | --version\n")),
             qPrintable(text));
    // Every command's usage line and summary.
    QVERIFY2(text.contains(QLatin1String("\n  config set FILE KEY=VALUE...\n      Show or change a file.\n")),
             qPrintable(text));
    QVERIFY2(text.contains(QLatin1String(
                 "\n  copy SOURCE --to FOLDER [--mode MODE] [--blur LIST] [--dry-run] [--count N]\n"
                 "      Copy SOURCE into FOLDER.\n")),
             qPrintable(text));
    // The description wrapped at the line width.
    QVERIFY2(text.contains(QLatin1String("a back\\slash, a\nwell-known hyphen")), qPrintable(text));
    for (const QString& line : text.split('\n'))
        QVERIFY2(line.size() <= HelpText::kLineWidth, qPrintable(line));

    // One command: every option described, the choices added, the lines known at run time.
    const QString copy = HelpText::command(help, command(help, "copy"));
    QVERIFY2(copy.contains(QLatin1String("\n  --mode MODE  How to copy. Choices: fast, exact.\n")),
             qPrintable(copy));
    QVERIFY2(copy.contains(QLatin1String("\n  --dry-run    Say what would be copied.\n")), qPrintable(copy));
    const QString config = HelpText::command(help, command(help, "config"));
    QVERIFY2(config.contains(QLatin1String("The keys:\n  .quality=Low|High")), qPrintable(config));
}

void TestHelpWriters::escaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Print the help."
                           << "Print the help.";
    QTest::newRow("dot at the start") << ".hidden"
                                      << "\\&.hidden";
    QTest::newRow("quote at the start") << "'quoted'"
                                        << "\\&'quoted'";
    QTest::newRow("dot after a line break") << "one\n.two"
                                            << "one\n\\&.two";
    QTest::newRow("dot inside") << "a.b"
                                << "a.b";
    QTest::newRow("backslash") << "C:\\card"
                               << "C:\\ecard";
    QTest::newRow("option") << "use --db or -o"
                            << "use \\-\\-db or \\-o";
    QTest::newRow("hyphen in a word") << "well-known 0-64"
                                      << "well-known 0-64";
}

void TestHelpWriters::escaped() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(ManPageWriter::escaped(text), expected);
}

void TestHelpWriters::synopsis_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("expected");
    QTest::newRow("option and placeholder") << "--db PATH"
                                            << "\\fB\\-\\-db\\fR \\fIPATH\\fR";
    QTest::newRow("brackets and bars") << "[--layout each|side]"
                                       << "[\\fB\\-\\-layout\\fR \\fBeach\\fR|\\fBside\\fR]";
    QTest::newRow("literal word and ellipsis") << "set KEY=VALUE..."
                                               << "\\fBset\\fR \\fIKEY=VALUE\\fR\\&...";
}

void TestHelpWriters::synopsis() {
    QFETCH(QString, form);
    QFETCH(QString, expected);
    QCOMPARE(ManPageWriter::synopsis(form), expected);
}

void TestHelpWriters::manPageFormatsWithoutWarnings_data() {
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QStringList>("shown"); // in the formatted page, as the reader sees it
    QTest::newRow("with commands") << true
                                   << QStringList{"demo-cli - a program of the test's own",
                                                  ".dot at the start of a line",
                                                  "'quote at the start of a line",
                                                  "a back\\slash",
                                                  "demo-cli copy SOURCE --to FOLDER [--mode MODE]",
                                                  "--mode MODE",
                                                  "How to copy. Choices: fast, exact.",
                                                  "demo-cli config set FILE KEY=VALUE...",
                                                  ".quality=Low|High",
                                                  "path=C:\\card",
                                                  ".hidden/file",
                                                  "Trevano 1.2"};
    QTest::newRow("without commands")
        << false
        << QStringList{"demo-view [FILE | FOLDER]", "FILE|FOLDER", "What to show.", "--layout NAME",
                       "A layout. Choices: grid, row."};
}

void TestHelpWriters::manPageFormatsWithoutWarnings() {
    QFETCH(bool, commands);
    QFETCH(QStringList, shown);
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        QSKIP("groff is not installed");
    const QByteArray page = ManPageWriter::write(commands ? programWithCommands() : programWithoutCommands(),
                                                 QStringLiteral("1.2"), QStringLiteral("2026-01-31"));
    const ProcessResult checked = run(groff, {"-man", "-ww", "-z", "-Tutf8"}, page);
    QCOMPARE(checked.exit_code, 0);
    QVERIFY2(checked.err.isEmpty(), checked.err.constData());
    const ProcessResult formatted = run(groff, {"-man", "-Tascii", "-P-cbou", "-rLL=200n", "-rHY=0"}, page);
    QCOMPARE(formatted.exit_code, 0);
    QString text = QString::fromUtf8(formatted.out);
    text.replace(QRegularExpression(QStringLiteral("[ \\n]+")), QStringLiteral(" "));
    for (const QString& expected : shown)
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral("\n---\n") + text));
}

void TestHelpWriters::bashCompletion_data() {
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QStringList>("words"); // the last one is the word at the cursor
    QTest::addColumn<QStringList>("expected");
    const QStringList files{"a.mp4", "b.txt", "card"};
    QTest::newRow("commands") << true << QStringList{"demo-cli", ""} << QStringList{"config", "copy"};
    QTest::newRow("command by its start")
        << true << QStringList{"demo-cli", "co"} << QStringList{"config", "copy"};
    QTest::newRow("program options") << true << QStringList{"demo-cli", "-"}
                                     << QStringList{"--help", "--version"};
    QTest::newRow("command options") << true << QStringList{"demo-cli", "copy", "--"}
                                     << QStringList{"--blur", "--count", "--dry-run",
                                                    "--help", "--mode",  "--to"};
    QTest::newRow("folder value") << true << QStringList{"demo-cli", "copy", "--to", ""}
                                  << QStringList{"card"};
    QTest::newRow("file operand") << true << QStringList{"demo-cli", "copy", ""} << files;
    QTest::newRow("choice value") << true << QStringList{"demo-cli", "copy", "--mode", "e"}
                                  << QStringList{"exact"};
    QTest::newRow("choice list after a comma")
        << true << QStringList{"demo-cli", "copy", "--blur", "faces,p"} << QStringList{"faces,plates"};
    QTest::newRow("text value: nothing offered")
        << true << QStringList{"demo-cli", "copy", "--count", ""} << QStringList{};
    QTest::newRow("operand after an option and its value")
        << true << QStringList{"demo-cli", "copy", "--mode", "fast", ""} << files;
    QTest::newRow("first operand a choice")
        << true << QStringList{"demo-cli", "config", ""} << QStringList{"set", "show"};
    QTest::newRow("second operand a file") << true << QStringList{"demo-cli", "config", "show", ""} << files;
    QTest::newRow("the last operand repeats")
        << true << QStringList{"demo-cli", "config", "set", "a.mp4", "k=1", ""} << QStringList{};
    QTest::newRow("unknown command") << true << QStringList{"demo-cli", "paste", ""} << QStringList{};
    QTest::newRow("no commands: operand") << false << QStringList{"demo-view", ""} << files;
    QTest::newRow("no commands: options")
        << false << QStringList{"demo-view", "--"} << QStringList{"--help", "--layout", "--trip"};
    QTest::newRow("no commands: choices from a function")
        << false << QStringList{"demo-view", "--layout", ""} << QStringList{"grid", "row"};
}

void TestHelpWriters::bashCompletion() {
    QFETCH(bool, commands);
    QFETCH(QStringList, words);
    QFETCH(QStringList, expected);
    if (!QFile::exists(QLatin1String(kBashCompletion)))
        QSKIP("bash-completion is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir dir(folder.path());
    QVERIFY(dir.mkpath(QStringLiteral("work/card")));
    for (const char* name : {"work/a.mp4", "work/b.txt"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ProgramHelp help = commands ? programWithCommands() : programWithoutCommands();
    QFile script(dir.filePath(QStringLiteral("completion.bash")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    QVERIFY(script.write(BashCompletionWriter::write(help)) > 0);
    script.close();
    // As bash does at a Tab: the words, the cursor at the end of the last one.
    const QString driver = QStringLiteral("source %1 && source \"$COMPLETION\" && cd \"$WORK\" || exit 3\n"
                                          "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                          "COMP_LINE=\"${COMP_WORDS[*]}\"; COMP_POINT=${#COMP_LINE}\n"
                                          "%2 2>/dev/null\n"
                                          "printf '%s\\n' \"${COMPREPLY[@]}\" | sort\n");
    QProcess bash;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("COMPLETION"), script.fileName());
    environment.insert(QStringLiteral("WORK"), dir.filePath(QStringLiteral("work")));
    bash.setProcessEnvironment(environment);
    bash.start(QStringLiteral("bash"),
               QStringList{QStringLiteral("-c"),
                           driver.arg(QLatin1String(kBashCompletion),
                                      BashCompletionWriter::functionName(QString::fromUtf8(help.program))),
                           QStringLiteral("bash")} +
                   words);
    QVERIFY(bash.waitForFinished(30000));
    QCOMPARE(bash.exitCode(), 0);
    const QStringList offered =
        QString::fromUtf8(bash.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(offered, expected);
}

QTEST_GUILESS_MAIN(TestHelpWriters)
#include "tst_help_writers.moc"
