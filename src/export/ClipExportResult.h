#pragma once

#include <QString>
#include <QStringList>

namespace trevano {

enum class ClipExportStatus { Written, Cancelled, Failed };

struct ClipExportResult {
    ClipExportStatus status = ClipExportStatus::Failed;
    QStringList written_files; // every file written under its final name (MP4s, GPX, CSV)
    QString error;             // Failed: names the file and the reason
    QStringList notes;         // Written: what the export changed of the request (an end mark past the end)
};

} // namespace trevano
