#pragma once

#include <QList>
#include <QStringList>

// What a program's command line takes, written once per program: its --help, its manual
// page and its shell completion are all drawn from this, so none of them can drift from
// the others. Texts are plain (no markup): the writers escape what their format needs.
namespace trevano {

// What one value on the command line is: the manual names it, the completion offers it.
enum class ValueKind {
    None,         // a switch: the option takes no value
    File,         // a file to read or write
    Folder,       // a folder
    FileOrFolder, // either
    Choice,       // one word of the entry's choices
    ChoiceList,   // words of the entry's choices joined by commas
    Text,         // anything else: a number, a time, a name, a size
};

struct OptionHelp {
    const char* name;            // "--db", "-o"
    const char* value = nullptr; // "PATH" as the synopsis shows it; null for a switch
    ValueKind kind = ValueKind::None;
    const char* description = "";  // what it does, in sentences (the choices are added)
    const char* choices = nullptr; // "each side pip" for Choice and ChoiceList
    // Choices known only at run time (the card layouts), instead of choices.
    QStringList (*choices_from)() = nullptr;
};

// A positional argument, in order; the last one stands for every further argument.
struct OperandHelp {
    const char* name; // "DIR", as the synopsis shows it
    ValueKind kind = ValueKind::File;
    const char* description = ""; // for the manual; a command's summary usually says it
    const char* choices = nullptr;
};

// Runs a command with the arguments after its name; returns the exit code.
using CommandFunction = int (*)(const QStringList& arguments);

struct CommandHelp {
    const char* name;
    // The synopsis after the name, one line per form ("DIR", "--db PATH -o FILE"). An
    // option that no form names is added to every form as "[--option VALUE]".
    QList<const char*> forms;
    const char* summary = ""; // one line: what the command does
    QList<OperandHelp> operands;
    QList<OptionHelp> options;
    CommandFunction run = nullptr;
    const char* details = nullptr; // more paragraphs, separated by a blank line
    // Lines known only at run time (the configuration keys), listed after the details.
    QStringList (*more)() = nullptr;
};

// A section of the manual after the commands and options: FILES, ENVIRONMENT, ...
struct HelpSection {
    const char* title;
    const char* text; // paragraphs separated by a blank line; "  " starts an indented line
    // Lines known only at run time (the keys), listed after the text as they are.
    QStringList (*more)() = nullptr;
};

struct ProgramHelp {
    const char* program;      // "trevano-cli"
    const char* summary;      // the manual's NAME line
    QList<const char*> forms; // the synopsis after the program name
    const char* description;  // paragraphs separated by a blank line
    QList<OperandHelp> operands;
    QList<OptionHelp> options; // options of the program itself (--help, --version)
    QList<CommandHelp> commands;
    QList<HelpSection> sections;
    // Lines known only at run time, at the end of --help (where the viewer's library is).
    QStringList (*more)() = nullptr;
};

} // namespace trevano
