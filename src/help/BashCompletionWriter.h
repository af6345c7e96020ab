#pragma once

#include "help/ProgramHelp.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// A bash completion script (for bash-completion's loader) drawn from a program's help
// table: command names, each command's options, an option's value (files, folders or its
// choices) and the positional arguments by their place, options and their values skipped.
class BashCompletionWriter {
public:
    static QByteArray write(const ProgramHelp& help);

    // text as one single-quoted shell word.
    static QString shellWord(const QString& text);
    // The name of the completion function for a program: "_trevano_cli".
    static QString functionName(const QString& program);
};

} // namespace trevano
