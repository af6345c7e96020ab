#pragma once

#include <QString>
#include <QStringList>

namespace trevano {

// A path relative to a card's folder taken apart as the layout rules look at it.
struct CardPath {
    QString file_name;
    QString folder;      // the path without its file name ("" at the top)
    QStringList folders; // the folder's components, outermost first

    explicit CardPath(const QString& relative_path);

    // The name of the folder `levels_up` above the file (0: the one holding it), or "".
    QString folderAbove(int levels_up) const;
    // The folder path plus a tail, for keys that join files of one folder.
    QString key(const QString& tail) const { return folder + QLatin1Char('/') + tail; }
};

} // namespace trevano
