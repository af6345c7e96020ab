#pragma once

#include <QString>

namespace trevano {

// Text that comes from a file or from the library (a recording's name, a reason that
// quotes bytes of a recording) as it may be shown to a person, in a window or on a
// terminal. Such text may hold characters that change how the text around them looks
// without being seen themselves: a right-to-left override turns "rec_4pm.mp4" around,
// a line feed or carriage return starts a new line that looks like another entry, an
// escape starts a terminal sequence. Each of them is shown as a visible escape instead,
// "\u" and four upper-case hexadecimal digits ("\u202E", "\u000A"), or "\U" and eight
// beyond the first plane ("\U000E0041"), so the name reads as what it holds, every
// character of it in its place, on one line where it should be one line.
//
// Neutralised: every control character (C0, DEL, C1, so also escape and the C1
// sequence introducer), the line and paragraph separators, and every format character
// (the bidirectional embeddings, overrides, isolates and marks, the zero-width space,
// the word joiner, the byte order mark, tags) except the zero-width non-joiner and
// joiner that Persian, Indic scripts and emoji need to be written at all. Unpaired
// surrogates are escaped too. Letters, digits, marks and symbols of any script (é,
// 日本, ü) stay as they are, and so does a backslash: a name that really holds the text
// "\u202E" then reads like one that held the override, but in neither is anything hidden.
class DisplayName {
public:
    // One line: line feeds are escaped as well. For names and for anything printed one
    // item per line.
    static QString singleLine(const QString& text);
    // Keeps line feeds and neutralises everything else, for messages the program writes
    // over several lines itself. A name inside such a message is made singleLine first.
    static QString multiLine(const QString& text);
    // True when the character would be escaped by singleLine.
    static bool isNeutralised(char32_t code_point);
};

} // namespace trevano
