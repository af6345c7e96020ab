/*
 * Discards typed printable characters that cannot belong to a threshold, and lets every other key
 * through.
 */
#include "gui/library/ThresholdKeyFilter.h"

#include <QKeyEvent>

namespace trevano {

bool ThresholdKeyFilter::accepts(QChar typed) {
    return typed == QChar(0x08) || typed == QLatin1Char('\t') || typed == QLatin1Char(' ') ||
           typed == QLatin1Char('-') || typed == QLatin1Char('.') ||
           (typed >= QLatin1Char('0') && typed <= QLatin1Char('9'));
}

bool ThresholdKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys pressed with Ctrl, Alt or Meta are shortcuts and always pass.
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Only the first character of a printable key's text is checked; returning true swallows
        // the key before the edit receives it.
        if (!text.isEmpty() && !shortcut && text.front().isPrint() && !accepts(text.front()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace trevano
