#pragma once

#include "help/ProgramHelp.h"

#include <QString>

#include <optional>

namespace trevano {

// The requests a program answers from its help table before it does anything else (no
// window, no application object): --help or -h, --version, and the two the build asks for
// to make the installed manual page and completion script, --write-man-page and
// --write-bash-completion. Each prints to standard output and gives the exit code.
class HelpRequest {
public:
    // The answer to the program's first argument; nothing when it asks for none of these.
    static std::optional<int> answer(const ProgramHelp& help, const QString& first_argument);
    // "trevano-cli 1.7"
    static QString versionLine(const ProgramHelp& help);
};

} // namespace trevano
