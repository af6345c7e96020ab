#include "help/BashCompletionWriter.h"

#include "help/HelpText.h"

namespace trevano {

namespace {

QString text(const char* chars) {
    return QString::fromUtf8(chars ? chars : "");
}

QString kindWord(ValueKind kind) {
    switch (kind) {
    case ValueKind::None:
        return QStringLiteral("none");
    case ValueKind::File:
        return QStringLiteral("file");
    case ValueKind::Folder:
        return QStringLiteral("folder");
    case ValueKind::FileOrFolder:
        return QStringLiteral("any");
    case ValueKind::Choice:
        return QStringLiteral("choice");
    case ValueKind::ChoiceList:
        return QStringLiteral("choices");
    case ValueKind::Text:
        return QStringLiteral("text");
    }
    return QStringLiteral("text");
}

// The body that completes one command (or a program without commands): the value of the
// option before the cursor, an option, or the positional argument at the cursor's place.
QString completionBody(const QString& helper, const QList<OptionHelp>& options,
                       const QList<OperandHelp>& operands, const QString& extra_options,
                       const QString& indent) {
    QString out;
    QStringList value_options;
    QStringList all_options;
    QString value_cases;
    for (const OptionHelp& option : options) {
        const QString name = text(option.name);
        all_options << name;
        if (option.kind == ValueKind::None)
            continue;
        value_options << name;
        value_cases +=
            indent + QStringLiteral("    %1) %2 %3 %4; return ;;\n")
                         .arg(BashCompletionWriter::shellWord(name), helper, kindWord(option.kind),
                              BashCompletionWriter::shellWord(HelpText::choices(option).join(' ')));
    }
    if (!extra_options.isEmpty())
        all_options << extra_options;
    if (!value_cases.isEmpty())
        out += indent + QStringLiteral("case $prev in\n") + value_cases + indent + QStringLiteral("esac\n");
    out +=
        indent + QStringLiteral("options=%1\n").arg(BashCompletionWriter::shellWord(all_options.join(' ')));
    out += indent +
           QStringLiteral("value_options=%1\n").arg(BashCompletionWriter::shellWord(value_options.join(' ')));
    QStringList kinds, choices;
    for (const OperandHelp& operand : operands) {
        kinds << kindWord(operand.kind);
        choices << BashCompletionWriter::shellWord(HelpText::choices(operand).join(' '));
    }
    out += indent + QStringLiteral("operand_kinds=(%1)\n").arg(kinds.join(' '));
    out += indent + QStringLiteral("operand_choices=(%1)\n").arg(choices.join(' '));
    return out;
}

} // namespace

QString BashCompletionWriter::shellWord(const QString& word) {
    return QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''")) +
           QLatin1Char('\'');
}

QString BashCompletionWriter::functionName(const QString& program) {
    QString name = QStringLiteral("_");
    for (const QChar c : program)
        name += c.isLetterOrNumber() ? c : QLatin1Char('_');
    return name;
}

QByteArray BashCompletionWriter::write(const ProgramHelp& help) {
    const QString program = text(help.program);
    const QString function = functionName(program);
    const QString helper = function + QStringLiteral("_value");
    QStringList program_options;
    for (const OptionHelp& option : help.options)
        program_options << text(option.name);

    QString out;
    out += QStringLiteral("# bash completion for %1 -*- shell-script -*-\n").arg(program);
    out += QStringLiteral("# Made from the program's help table at build time: edit that, not this.\n\n");
    // One value of a kind: files (and folders to walk into), folders, or words.
    out +=
        helper + QStringLiteral("() {\n"
                                "    case $1 in\n"
                                "    file | any) _filedir ;;\n"
                                "    folder) _filedir -d ;;\n"
                                "    choice) COMPREPLY=($(compgen -W \"$2\" -- \"$cur\")) ;;\n"
                                "    choices)\n"
                                "        # Words joined by commas: complete the word after the last comma.\n"
                                "        local prefix=\"\"\n"
                                "        [[ $cur == *,* ]] && prefix=\"${cur%,*},\"\n"
                                "        COMPREPLY=($(compgen -P \"$prefix\" -W \"$2\" -- \"${cur##*,}\"))\n"
                                "        ;;\n"
                                "    esac\n"
                                "}\n\n");
    out += function + QStringLiteral("() {\n"
                                     "    local cur prev words cword\n"
                                     "    _init_completion || return\n"
                                     "    local options value_options first i n\n"
                                     "    local -a operand_kinds=() operand_choices=()\n");
    if (!help.commands.isEmpty()) {
        QStringList names;
        for (const CommandHelp& command : help.commands)
            names << text(command.name);
        out += QStringLiteral("    if ((cword == 1)); then\n"
                              "        if [[ $cur == -* ]]; then\n"
                              "            COMPREPLY=($(compgen -W %1 -- \"$cur\"))\n"
                              "        else\n"
                              "            COMPREPLY=($(compgen -W %2 -- \"$cur\"))\n"
                              "        fi\n"
                              "        return\n"
                              "    fi\n"
                              "    first=2\n"
                              "    case ${words[1]} in\n")
                   .arg(shellWord(program_options.join(' ')), shellWord(names.join(' ')));
        for (const CommandHelp& command : help.commands) {
            out += QStringLiteral("    %1)\n").arg(shellWord(text(command.name)));
            out += completionBody(helper, command.options, command.operands, QStringLiteral("--help"),
                                  QStringLiteral("        "));
            out += QStringLiteral("        ;;\n");
        }
        out += QStringLiteral("    *) return ;;\n"
                              "    esac\n");
    } else {
        out += QStringLiteral("    first=1\n");
        out += completionBody(helper, help.options, help.operands, QString(), QStringLiteral("    "));
    }
    out += QStringLiteral(
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    ((${#operand_kinds[@]})) || return\n"
               "    # The place of the word at the cursor among the positional arguments: options and\n"
               "    # their values do not count.\n"
               "    n=0\n"
               "    for ((i = first; i < cword; i++)); do\n"
               "        if [[ ${words[i]} == -* ]]; then\n"
               "            [[ \" $value_options \" == *\" ${words[i]} \"* ]] && i=$((i + 1))\n"
               "        else\n"
               "            n=$((n + 1))\n"
               "        fi\n"
               "    done\n"
               "    ((n < ${#operand_kinds[@]})) || n=$((${#operand_kinds[@]} - 1))\n"
               "    %1 \"${operand_kinds[n]}\" \"${operand_choices[n]}\"\n"
               "} &&\n"
               "    complete -F %2 %3\n")
               .arg(helper, function, program);
    return out.toUtf8();
}

} // namespace trevano
