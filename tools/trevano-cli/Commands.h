#pragma once

#include "help/ProgramHelp.h"

#include <QStringList>

// One function per sub-command of trevano-cli. Each gets the arguments after the
// command word and returns the process exit code; errors go to stderr.
namespace trevano::cli {

// The command line's help table (CommandTable.cpp): every command with its forms, its
// options and the function that runs it. --help, the manual page and the bash completion
// are drawn from it.
const ProgramHelp& programHelp();
// The command of that name; null when there is none.
const CommandHelp* findCommand(const QString& name);
// The command's usage lines after "trevano-cli ", for a usage message.
QString commandUsage(const QString& name);

} // namespace trevano::cli
