#pragma once

#include "help/ProgramHelp.h"

#include <QString>
#include <QStringList>

namespace trevano {

// The --help text of a program, and of one of its commands, drawn from its help table.
class HelpText {
public:
    static constexpr int kLineWidth = 80;

    // "usage:" with every form, the description, the arguments and options, and one
    // usage line and summary per command.
    static QString program(const ProgramHelp& help);
    // One command: its usage lines, summary, details and every option described.
    static QString command(const ProgramHelp& help, const CommandHelp& command);

    // The command's synopsis forms after the program name: "index DIR [--db PATH]". An
    // option no form names is added to every form.
    static QStringList usageLines(const CommandHelp& command);
    // The words a Choice or ChoiceList value takes; empty for other kinds.
    static QStringList choices(const OptionHelp& option);
    static QStringList choices(const OperandHelp& operand);
    // The description with the choices added: "... Choices: each, side, pip."
    static QString description(const OptionHelp& option);
    // "--db PATH" or "--overlay".
    static QString optionSynopsis(const OptionHelp& option);

    // What is wrong with a table: a form naming an option the command does not list, an
    // option or command listed twice, an entry without a description. Empty when sound.
    static QStringList problems(const ProgramHelp& help);

    // The words of a synopsis form, without brackets, bars and ellipses: what a form names.
    static QStringList formWords(const QString& form);
    // Text wrapped at the line width, each line after the first indented by indent.
    static QString wrapped(const QString& text, int first_indent, int indent);
};

} // namespace trevano
