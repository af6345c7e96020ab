#include "core/library/RecordingIntake.h"

#include "core/library/FolderScanner.h"
#include "core/library/LibraryDate.h"
#include "core/library/RecordingName.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

LibraryRecording RecordingIntake::describe(const BuildEntry& entry) {
    LibraryRecording recording;
    recording.fname = entry.name;
    // One reading of the name by the layout rules gives both the start and the kind.
    const std::optional<CardFile> other = FolderScanner::otherMakeFile(entry.folder, entry.name);
    const QDateTime time = LibraryDate::recordingTime(other, entry.name, entry.time);
    recording.ctime_date = LibraryDate::dayNumber(time.date());
    recording.ctime_time = LibraryDate::secondsOfDay(time.time());
    recording.size = entry.size_text;
    recording.path = entry.folder;
    recording.evttype =
        int(other ? FolderScanner::eventTypeOf(other->kind) : RecordingName::eventType(entry.name));
    return recording;
}

QDateTime RecordingIntake::localStart(const LibraryRecording& recording) {
    return LibraryDate::localDateTime(recording.ctime_date, recording.ctime_time);
}

QString RecordingIntake::unopenableReason(const BuildEntry& entry) {
    const QString file_path = QDir(entry.folder).filePath(entry.name);
    // A name the system could not decode holds replacement characters and cannot be
    // opened under that name.
    if (file_path.contains(QChar::ReplacementCharacter) && !QFileInfo::exists(file_path))
        return QStringLiteral("the name of the file or of its folder is not valid UTF-8, so it cannot be "
                              "opened; rename it to add it");
    return {};
}

} // namespace trevano
