#pragma once

#include "core/library/RecordingName.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace trevano {

// One recording found by the folder scan.
struct RecordingFileRecord {
    QString path;   // folder holding the file, no trailing separator
    QString name;   // file name with extension
    QDateTime time; // last-write time, local time
    qint64 size_bytes = 0;
    ListKind kind = ListKind::Unknown;
};

using FolderList = QList<RecordingFileRecord>;

} // namespace trevano
