#include "help/HelpText.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace trevano {

namespace {

QString text(const char* chars) {
    return QString::fromUtf8(chars ? chars : "");
}

// Paragraphs of a description as the help shows them: a paragraph whose lines start
// with two spaces (an example) keeps its lines; any other is wrapped.
QString paragraphs(const QString& text, int indent) {
    QStringList out;
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        if (paragraph.startsWith(QLatin1String("  "))) {
            QStringList lines;
            for (const QString& line : paragraph.split(QLatin1Char('\n')))
                lines << QString(indent, QLatin1Char(' ')) + line;
            out << lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        } else {
            out << QString(indent, QLatin1Char(' ')) +
                       HelpText::wrapped(QString(paragraph).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                         indent, indent);
        }
    }
    return out.join(QLatin1Char('\n'));
}

// "  NAME  description" lines, the descriptions in one column where they fit.
QString described(const QList<QPair<QString, QString>>& entries) {
    constexpr int kIndent = 2;
    constexpr int kMaxColumn = 26;
    int column = 0;
    for (const auto& [name, description] : entries)
        if (name.size() + kIndent + 2 <= kMaxColumn)
            column = std::max(column, int(name.size()) + kIndent + 2);
    if (column == 0)
        column = kMaxColumn;
    QString out;
    for (const auto& [name, description] : entries) {
        QString line = QString(kIndent, QLatin1Char(' ')) + name;
        if (description.isEmpty()) {
            out += line + QLatin1Char('\n');
            continue;
        }
        if (line.size() + 2 > column)
            line += QLatin1Char('\n') + QString(column, QLatin1Char(' '));
        else
            line += QString(column - line.size(), QLatin1Char(' '));
        out += line + HelpText::wrapped(description, column, column);
    }
    return out;
}

QList<QPair<QString, QString>> optionEntries(const QList<OptionHelp>& options) {
    QList<QPair<QString, QString>> entries;
    for (const OptionHelp& option : options)
        entries.append({HelpText::optionSynopsis(option), HelpText::description(option)});
    return entries;
}

QList<QPair<QString, QString>> operandEntries(const QList<OperandHelp>& operands) {
    QList<QPair<QString, QString>> entries;
    for (const OperandHelp& operand : operands)
        if (*operand.description)
            entries.append({text(operand.name), text(operand.description)});
    return entries;
}

} // namespace

QString HelpText::wrapped(const QString& text, int first_indent, int indent) {
    QString out;
    int column = first_indent;
    bool line_empty = true;
    // A bracketed group ("[--front WxH]") is kept on one line, as one word.
    QStringList words;
    int depth = 0;
    for (const QString& piece : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (depth > 0)
            words.last() += QLatin1Char(' ') + piece;
        else
            words << piece;
        depth = std::max(0, depth + int(piece.count(QLatin1Char('['))) - int(piece.count(QLatin1Char(']'))));
    }
    for (const QString& word : words) {
        if (!line_empty && column + 1 + word.size() > kLineWidth) {
            out += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
            line_empty = true;
        }
        if (!line_empty) {
            out += QLatin1Char(' ');
            ++column;
        }
        out += word;
        column += int(word.size());
        line_empty = false;
    }
    return out + QLatin1Char('\n');
}

QStringList HelpText::choices(const OptionHelp& option) {
    if (option.choices_from)
        return option.choices_from();
    return text(option.choices).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QStringList HelpText::choices(const OperandHelp& operand) {
    return text(operand.choices).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString HelpText::description(const OptionHelp& option) {
    QString out = text(option.description);
    const QStringList words = choices(option);
    if (!words.isEmpty())
        out += QStringLiteral(" Choices: %1.").arg(words.join(QStringLiteral(", ")));
    return out;
}

QStringList HelpText::formWords(const QString& form) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\[\\]|]+|\\.\\.\\."));
    return form.split(separators, Qt::SkipEmptyParts);
}

QString HelpText::optionSynopsis(const OptionHelp& option) {
    return option.value ? text(option.name) + QLatin1Char(' ') + text(option.value) : text(option.name);
}

QStringList HelpText::usageLines(const CommandHelp& command) {
    QSet<QString> named;
    for (const char* form : command.forms)
        for (const QString& word : formWords(text(form)))
            named.insert(word);
    QString rest;
    for (const OptionHelp& option : command.options)
        if (!named.contains(text(option.name)))
            rest += QStringLiteral(" [%1]").arg(optionSynopsis(option));
    QStringList lines;
    const QList<const char*> forms = command.forms.isEmpty() ? QList<const char*>{""} : command.forms;
    for (const char* form : forms) {
        QString line = text(command.name);
        if (*form)
            line += QLatin1Char(' ') + text(form);
        lines << line + rest;
    }
    return lines;
}

QString HelpText::program(const ProgramHelp& help) {
    const QString name = text(help.program);
    QString out;
    for (int i = 0; i < help.forms.size(); ++i)
        out += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) + name + QLatin1Char(' ') +
               text(help.forms[i]) + QLatin1Char('\n');
    out += QLatin1Char('\n') + paragraphs(text(help.description), 0);
    if (const auto operands = operandEntries(help.operands); !operands.isEmpty())
        out += QStringLiteral("\narguments:\n") + described(operands);
    if (!help.commands.isEmpty()) {
        out += QStringLiteral("\ncommands:\n");
        for (const CommandHelp& command : help.commands) {
            for (const QString& line : usageLines(command))
                out += QStringLiteral("  ") + wrapped(line, 2, 6);
            out += QStringLiteral("      ") + wrapped(text(command.summary), 6, 6);
        }
    }
    if (!help.options.isEmpty())
        out += QStringLiteral("\noptions:\n") + described(optionEntries(help.options));
    if (help.more) {
        out += QLatin1Char('\n');
        for (const QString& line : help.more())
            out += line + QLatin1Char('\n');
    }
    return out;
}

QString HelpText::command(const ProgramHelp& help, const CommandHelp& command) {
    const QString name = text(help.program);
    QString out;
    const QStringList lines = usageLines(command);
    for (int i = 0; i < lines.size(); ++i)
        out += (i == 0 ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
               wrapped(name + QLatin1Char(' ') + lines[i], 7, 11);
    out += QLatin1Char('\n') + wrapped(text(command.summary), 0, 0);
    if (command.details)
        out += QLatin1Char('\n') + paragraphs(text(command.details), 0);
    if (command.more) {
        for (const QString& line : command.more())
            out += QStringLiteral("  ") + line + QLatin1Char('\n');
    }
    if (const auto operands = operandEntries(command.operands); !operands.isEmpty())
        out += QStringLiteral("\narguments:\n") + described(operands);
    if (!command.options.isEmpty())
        out += QStringLiteral("\noptions:\n") + described(optionEntries(command.options));
    return out;
}

QStringList HelpText::problems(const ProgramHelp& help) {
    QStringList found;
    const auto checkOptions = [&found](const QString& where, const QList<OptionHelp>& options) {
        QSet<QString> seen;
        for (const OptionHelp& option : options) {
            const QString name = text(option.name);
            if (!name.startsWith(QLatin1Char('-')))
                found << QStringLiteral("%1: option '%2' does not start with '-'").arg(where, name);
            if (seen.contains(name))
                found << QStringLiteral("%1: option %2 is listed twice").arg(where, name);
            seen.insert(name);
            if (!*option.description)
                found << QStringLiteral("%1: option %2 has no description").arg(where, name);
            if ((option.value == nullptr) != (option.kind == ValueKind::None))
                found << QStringLiteral("%1: option %2 must name its value exactly when it takes one")
                             .arg(where, name);
            const bool choice = option.kind == ValueKind::Choice || option.kind == ValueKind::ChoiceList;
            if (choice == HelpText::choices(option).isEmpty())
                found << QStringLiteral("%1: option %2 must list choices exactly when it is a choice")
                             .arg(where, name);
        }
        return seen;
    };
    checkOptions(text(help.program), help.options);
    QSet<QString> commands;
    for (const CommandHelp& command : help.commands) {
        const QString name = text(command.name);
        if (commands.contains(name))
            found << QStringLiteral("command %1 is listed twice").arg(name);
        commands.insert(name);
        if (!*command.summary)
            found << QStringLiteral("%1: no summary").arg(name);
        if (!command.run)
            found << QStringLiteral("%1: no function runs it").arg(name);
        const QSet<QString> options = checkOptions(name, command.options);
        for (const char* form : command.forms)
            for (const QString& word : formWords(text(form)))
                if (word.startsWith(QLatin1Char('-')) && !options.contains(word))
                    found << QStringLiteral("%1: the form '%2' names %3, which the command does not list")
                                 .arg(name, text(form), word);
    }
    return found;
}

} // namespace trevano
