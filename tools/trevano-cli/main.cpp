#include "Commands.h"

#include "help/HelpRequest.h"
#include "help/HelpText.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <memory>

namespace trevano::cli {

// The eco and map commands draw charts, pages and maps, which takes a GUI application object.
std::unique_ptr<QCoreApplication> makeDrawingApplication(int& argc, char** argv);

namespace {

void printUsage(FILE* stream) {
    QTextStream(stream) << HelpText::program(programHelp());
}

} // namespace

} // namespace trevano::cli

int main(int argc, char* argv[]) {
    // --help, --version and the build's requests for the manual page and the completion.
    if (argc > 1)
        if (const auto exit_code =
                trevano::HelpRequest::answer(trevano::cli::programHelp(), QString::fromLocal8Bit(argv[1])))
            return *exit_code;
    // Commands that draw text and maps (reports, maps, a clip's overlay) need fonts.
    const auto asks = [&](const char* word) {
        for (int i = 2; i < argc; ++i)
            if (std::strcmp(argv[i], word) == 0)
                return true;
        return false;
    };
    const bool draws = argc > 1 && (std::strcmp(argv[1], "eco") == 0 || std::strcmp(argv[1], "map") == 0 ||
                                    (std::strcmp(argv[1], "export") == 0 && asks("--overlay")));
    const std::unique_ptr<QCoreApplication> app = draws ? trevano::cli::makeDrawingApplication(argc, argv)
                                                        : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("trevano-cli"));
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        trevano::cli::printUsage(stderr);
        return 2;
    }
    const QString name = arguments.takeFirst();
    const auto* command = trevano::cli::findCommand(name);
    if (!command) {
        QTextStream(stderr) << "trevano-cli: unknown command '" << name << "'\n";
        trevano::cli::printUsage(stderr);
        return 2;
    }
    // "trevano-cli COMMAND --help": that command's options, with what each does.
    if (arguments.size() == 1 &&
        (arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h"))) {
        QTextStream(stdout) << trevano::HelpText::command(trevano::cli::programHelp(), *command);
        return 0;
    }
    return command->run(arguments);
}
