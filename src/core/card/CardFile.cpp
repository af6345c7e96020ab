#include "core/card/CardFile.h"

namespace trevano {

QString CardFile::kindName(RecordingKind kind) {
    switch (kind) {
    case RecordingKind::Normal:
        return QStringLiteral("normal");
    case RecordingKind::Event:
        return QStringLiteral("event");
    case RecordingKind::Parking:
        return QStringLiteral("parking");
    case RecordingKind::Manual:
        return QStringLiteral("manual");
    }
    return QStringLiteral("normal");
}

QString CardFile::roleName(ViewRole role, int part_number) {
    switch (role) {
    case ViewRole::Front:
        return QStringLiteral("front");
    case ViewRole::Rear:
        return QStringLiteral("rear");
    case ViewRole::Interior:
        return QStringLiteral("interior");
    case ViewRole::Left:
        return QStringLiteral("left");
    case ViewRole::Right:
        return QStringLiteral("right");
    case ViewRole::LeftPillar:
        return QStringLiteral("left_pillar");
    case ViewRole::RightPillar:
        return QStringLiteral("right_pillar");
    case ViewRole::Part:
        return QStringLiteral("part%1").arg(part_number);
    }
    return QStringLiteral("front");
}

ViewRole CardFile::roleOfViewLetter(QChar letter) {
    switch (letter.toUpper().unicode()) {
    case 'R':
    case 'B':
        return ViewRole::Rear;
    case 'I':
        return ViewRole::Interior;
    default:
        return ViewRole::Front;
    }
}

} // namespace trevano
