#include "help/ManPageWriter.h"

#include "help/HelpText.h"

#include <algorithm>

namespace trevano {

namespace {

QString text(const char* chars) {
    return QString::fromUtf8(chars ? chars : "");
}

// Paragraphs separated by a blank line; a paragraph whose lines start with two spaces
// (an example, a list) is kept line by line and indented.
QString paragraphs(const QString& source) {
    QString out;
    for (const QString& paragraph : source.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        out += QStringLiteral(".PP\n");
        if (paragraph.startsWith(QLatin1String("  "))) {
            out += QStringLiteral(".RS 4\n.nf\n");
            for (const QString& line : paragraph.split(QLatin1Char('\n')))
                out += ManPageWriter::escaped(line.mid(2)) + QLatin1Char('\n');
            out += QStringLiteral(".fi\n.RE\n");
        } else {
            for (const QString& line : paragraph.split(QLatin1Char('\n')))
                out += ManPageWriter::escaped(line.trimmed()) + QLatin1Char('\n');
        }
    }
    return out;
}

// Lines kept as they are, indented.
QString lineBlock(const QStringList& lines) {
    QString out = QStringLiteral(".PP\n.RS 4\n.nf\n");
    for (const QString& line : lines)
        out += ManPageWriter::escaped(line) + QLatin1Char('\n');
    return out + QStringLiteral(".fi\n.RE\n");
}

QString optionTag(const OptionHelp& option) {
    return ManPageWriter::synopsis(HelpText::optionSynopsis(option));
}

QString optionList(const QList<OptionHelp>& options) {
    QString out;
    for (const OptionHelp& option : options)
        out += QStringLiteral(".TP\n") + optionTag(option) + QLatin1Char('\n') +
               ManPageWriter::escaped(HelpText::description(option)) + QLatin1Char('\n');
    return out;
}

QString operandList(const QList<OperandHelp>& operands) {
    QString out;
    for (const OperandHelp& operand : operands)
        if (*operand.description)
            out += QStringLiteral(".TP\n\\fI") + ManPageWriter::escaped(text(operand.name)) +
                   QStringLiteral("\\fR\n") + ManPageWriter::escaped(text(operand.description)) +
                   QLatin1Char('\n');
    return out;
}

} // namespace

QString ManPageWriter::escaped(const QString& source) {
    QString out;
    out.reserve(source.size() + 8);
    bool line_start = true;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        // A line must not start with a control character.
        if (line_start && (c == QLatin1Char('.') || c == QLatin1Char('\'')))
            out += QStringLiteral("\\&");
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\e");
        } else if (c == QLatin1Char('-')) {
            // A dash that starts a word (an option) or follows one is a minus sign, so it
            // can be searched for and copied; inside a word it is a hyphen.
            const QChar before = i > 0 ? source[i - 1] : QLatin1Char(' ');
            out += before.isLetterOrNumber() ? QStringLiteral("-") : QStringLiteral("\\-");
        } else {
            out += c;
        }
        line_start = c == QLatin1Char('\n');
    }
    return out;
}

QString ManPageWriter::synopsis(const QString& form) {
    QString out;
    QString word;
    const auto flush = [&] {
        if (word.isEmpty())
            return;
        const bool placeholder = !word.startsWith(QLatin1Char('-')) &&
                                 std::any_of(word.begin(), word.end(), [](QChar c) { return c.isUpper(); });
        QString escaped_word = escaped(word);
        if (escaped_word.startsWith(QLatin1String("\\&")))
            escaped_word.remove(0, 2);
        out += (placeholder ? QStringLiteral("\\fI") : QStringLiteral("\\fB")) + escaped_word +
               QStringLiteral("\\fR");
        word.clear();
    };
    for (qsizetype i = 0; i < form.size(); ++i) {
        const QChar c = form[i];
        if (form.mid(i, 3) == QLatin1String("...")) {
            flush();
            out += QStringLiteral("\\&...");
            i += 2;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('[') || c == QLatin1Char(']') ||
                   c == QLatin1Char('|')) {
            flush();
            out += c;
        } else {
            word += c;
        }
    }
    flush();
    return out;
}

QByteArray ManPageWriter::write(const ProgramHelp& help, const QString& version, const QString& date) {
    const QString program = text(help.program);
    const QString name = escaped(program);
    QString out;
    out += QStringLiteral(".\\\" Made from the program's help table at build time: edit that, not this.\n");
    out += QStringLiteral(".TH %1 1 \"%2\" \"Trevano %3\" \"User Commands\"\n")
               .arg(escaped(program.toUpper()), date, version);
    // Left-adjusted without hyphenation: options, paths and names stay whole.
    out += QStringLiteral(".nh\n.ad l\n");
    out += QStringLiteral(".SH NAME\n%1 \\- %2\n").arg(name, escaped(text(help.summary)));

    out += QStringLiteral(".SH SYNOPSIS\n");
    for (int i = 0; i < help.forms.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(".br\n");
        out += QStringLiteral(".B %1\n%2\n").arg(name, synopsis(text(help.forms[i])));
    }

    out += QStringLiteral(".SH DESCRIPTION\n") + paragraphs(text(help.description));
    if (const QString operands = operandList(help.operands); !operands.isEmpty())
        out += QStringLiteral(".SH ARGUMENTS\n") + operands;

    if (!help.commands.isEmpty()) {
        out += QStringLiteral(".SH COMMANDS\n");
        for (const CommandHelp& command : help.commands) {
            out += QStringLiteral(".SS %1\n").arg(escaped(text(command.name)));
            const QStringList lines = HelpText::usageLines(command);
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    out += QStringLiteral(".br\n");
                out += QStringLiteral(".B %1\n%2\n").arg(name, synopsis(lines[i]));
            }
            out += QStringLiteral(".PP\n") + escaped(text(command.summary)) + QLatin1Char('\n');
            if (command.details)
                out += paragraphs(text(command.details));
            if (command.more)
                out += lineBlock(command.more());
            out += operandList(command.operands);
            out += optionList(command.options);
        }
    }

    if (!help.options.isEmpty())
        out += QStringLiteral(".SH OPTIONS\n") + optionList(help.options);
    for (const HelpSection& section : help.sections) {
        out += QStringLiteral(".SH %1\n").arg(escaped(text(section.title))) + paragraphs(text(section.text));
        if (section.more)
            out += lineBlock(section.more());
    }
    return out.toUtf8();
}

} // namespace trevano
