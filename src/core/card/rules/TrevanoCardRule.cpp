#include "core/card/rules/TrevanoCardRule.h"

#include "core/card/CardPath.h"
#include "core/library/RecordingName.h"

namespace trevano {

// Based on RecordingName: kinds ini/rec (normal), evt (event), emg (manual); "_2" marks the
// rear file; the start time is the name's yyMMdd_HHmmss.
std::optional<CardFile> TrevanoCardRule::read(const QString& relative_path) const {
    const CardPath path(relative_path);
    const QString& name = path.file_name;
    if (!name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive) || !RecordingName::isListedKind(name))
        return std::nullopt;
    const QDateTime start = RecordingName::startTime(name);
    if (!start.isValid())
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
    file.start_time = start;
    file.role = RecordingName::side(name) == ViewSide::Rear ? ViewRole::Rear : ViewRole::Front;
    return file;
}

} // namespace trevano
