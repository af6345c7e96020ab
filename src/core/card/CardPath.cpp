#include "core/card/CardPath.h"

namespace trevano {

CardPath::CardPath(const QString& relative_path) {
    const qsizetype slash = relative_path.lastIndexOf(QLatin1Char('/'));
    file_name = relative_path.mid(slash + 1);
    folder = slash < 0 ? QString() : relative_path.left(slash);
    if (!folder.isEmpty())
        folders = folder.split(QLatin1Char('/'));
}

QString CardPath::folderAbove(int levels_up) const {
    const qsizetype index = folders.size() - 1 - levels_up;
    return index >= 0 && index < folders.size() ? folders.at(index) : QString();
}

} // namespace trevano
