#pragma once

#include "help/ProgramHelp.h"

#include <QByteArray>
#include <QString>

namespace trevano {

// A program's manual page (section 1, man(7) macros) drawn from its help table: the
// synopsis, the description, every command with its forms and options, the program's own
// options and the further sections. Every text of the table is escaped, so a word that
// starts with a dot or holds a backslash prints as written.
class ManPageWriter {
public:
    // version as "1.7"; date as the release's "YYYY-MM-DD".
    static QByteArray write(const ProgramHelp& help, const QString& version, const QString& date);

    // Plain text escaped for a line of running text.
    static QString escaped(const QString& text);
    // A synopsis form with options and literal words in bold, placeholders (words with a
    // capital letter) in italics, brackets and bars as they are.
    static QString synopsis(const QString& form);
};

} // namespace trevano
