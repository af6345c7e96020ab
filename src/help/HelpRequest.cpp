#include "help/HelpRequest.h"

#include "TrevanoVersion.h"
#include "help/BashCompletionWriter.h"
#include "help/HelpText.h"
#include "help/ManPageWriter.h"

#include <cstdio>

namespace trevano {

namespace {

int print(const QByteArray& bytes, FILE* stream) {
    const bool written =
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size()) &&
        std::fflush(stream) == 0;
    return written ? 0 : 1;
}

} // namespace

QString HelpRequest::versionLine(const ProgramHelp& help) {
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(help.program), QLatin1String(kVersion));
}

std::optional<int> HelpRequest::answer(const ProgramHelp& help, const QString& first_argument) {
    if (first_argument == QLatin1String("--help") || first_argument == QLatin1String("-h"))
        return print(HelpText::program(help).toUtf8(), stdout);
    if (first_argument == QLatin1String("--version"))
        return print((versionLine(help) + QLatin1Char('\n')).toUtf8(), stdout);
    if (first_argument == QLatin1String("--write-man-page") ||
        first_argument == QLatin1String("--write-bash-completion")) {
        // The build stops here when an entry of the table contradicts itself.
        if (const QStringList problems = HelpText::problems(help); !problems.isEmpty()) {
            print(
                (QStringLiteral("%1: the help table is not sound:\n  ").arg(QString::fromUtf8(help.program)) +
                 problems.join(QStringLiteral("\n  ")) + QLatin1Char('\n'))
                    .toUtf8(),
                stderr);
            return 1;
        }
        return print(first_argument == QLatin1String("--write-man-page")
                         ? ManPageWriter::write(help, QLatin1String(kVersion), QLatin1String(kReleaseDate))
                         : BashCompletionWriter::write(help),
                     stdout);
    }
    return std::nullopt;
}

} // namespace trevano
