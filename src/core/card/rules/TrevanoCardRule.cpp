#include "core/card/rules/TrevanoCardRule.h"

#include "core/card/CardPath.h"
#include "core/library/RecordingName.h"

namespace trevano {

// Based on RecordingName: kinds ini/rec (normal), evt (event), emg (manual); "_2" marks the
// rear file; the start time is the name's yyMMdd_HHmmss.
std::optional<CardFile> TrevanoCardRule::read(const QString& relative_path) const {
    std::optional<CardFile> file = readName(relative_path);
    if (!file || !file->start_time.isValid())
        return std::nullopt;
    return file;
}

std::optional<CardFile> TrevanoCardRule::readUnclaimed(const QString& relative_path) const {
    return readName(relative_path);
}

std::optional<CardFile> TrevanoCardRule::readName(const QString& relative_path) {
    const CardPath path(relative_path);
    const QString& name = path.file_name;
    // The viewer's own test: ".mp4" anywhere in the name, so a name that goes on after it
    // (a line feed at its end) is a recording to both or to neither.
    if (!RecordingName::isListedKind(name))
        return std::nullopt;
    CardFile file;
    switch (RecordingName::listKind(name)) {
    case ListKind::Normal:
        file.kind = RecordingKind::Normal;
        break;
    case ListKind::Event:
        file.kind = RecordingKind::Event;
        break;
    case ListKind::Manual:
        file.kind = RecordingKind::Manual;
        break;
    case ListKind::Unknown:
        return std::nullopt;
    }
    file.relative_path = relative_path;
    file.start_time = RecordingName::startTime(name);
    // A name holding both marks is a front file, as the file list lists it.
    file.role = RecordingName::isRearOnly(name) ? ViewRole::Rear : ViewRole::Front;
    file.recording_key = path.key(RecordingName::pairStem(name));
    return file;
}

} // namespace trevano
