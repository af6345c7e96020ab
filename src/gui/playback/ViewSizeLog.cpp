#include "gui/playback/ViewSizeLog.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace trevano {

namespace {

struct Log {
    QString path = qEnvironmentVariable("TREVANO_VIEW_SIZES");
    QHash<const QWidget*, std::pair<QPointer<const QWidget>, QSize>> sizes;
};

Log& log() {
    static Log instance;
    return instance;
}

} // namespace

void ViewSizeLog::noteShown(const QWidget& view, QSize picture) {
    static const bool enabled = qEnvironmentVariableIsSet("TREVANO_VIEW_SIZES");
    if (!enabled)
        return;
    Log& state = log();
    auto& entry = state.sizes[&view];
    if (entry.first == &view && entry.second == picture)
        return;
    entry = {QPointer<const QWidget>(&view), picture};
    QList<QSize> shown;
    for (const auto& [widget, size] : std::as_const(state.sizes))
        if (widget && widget->isVisible())
            shown << size;
    std::sort(shown.begin(), shown.end(), [](QSize a, QSize b) {
        return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
    });
    QByteArray text;
    for (const QSize size : shown)
        text += QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()) + '\n';
    // A benchmark's note: written whole or not at all, nothing else depends on it.
    QFile file(state.path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

} // namespace trevano
