#pragma once

#include <QStringList>

// One function per sub-command of trevano-cli. Each gets the arguments after the
// command word and returns the process exit code; errors go to stderr.
namespace trevano::cli {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& arguments);
};

// The table of commands, defined in main.cpp.
const Command* findCommand(const QString& name);

} // namespace trevano::cli
