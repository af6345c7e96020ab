#pragma once

#include <QByteArrayView>

namespace trevano {

// The lines of a GPS text (a log, a subtitle sample), ended by CR, LF or both; the empty
// line between a CR and its LF is one too. The last line needs no end.
class TextLines {
public:
    explicit TextLines(QByteArrayView text)
        : m_text(text) {}

    // The next line, without its end; false after the last.
    bool next(QByteArrayView& line) {
        if (m_begin >= m_text.size())
            return false;
        qsizetype end = m_begin;
        while (end < m_text.size() && m_text[end] != '\n' && m_text[end] != '\r')
            ++end;
        line = m_text.sliced(m_begin, end - m_begin);
        m_begin = end + 1;
        return true;
    }

private:
    QByteArrayView m_text;
    qsizetype m_begin = 0;
};

} // namespace trevano
