#include "core/library/RecordingName.h"

#include <QRegularExpression>

#include <algorithm>

namespace trevano {

namespace {

bool holds(const QString& lower_name, const char* word) {
    return lower_name.contains(QLatin1String(word));
}

} // namespace

bool RecordingName::isRecording(const QString& file_name) {
    return holds(file_name.toLower(), ".mp4");
}

bool RecordingName::isListedKind(const QString& file_name) {
    const QString lower = file_name.toLower();
    return holds(lower, ".mp4") &&
           (holds(lower, "ini") || holds(lower, "rec") || holds(lower, "evt") || holds(lower, "emg"));
}

ListKind RecordingName::listKind(const QString& file_name) {
    const QString lower = file_name.toLower();
    if (!holds(lower, ".mp4"))
        return ListKind::Unknown;
    if (holds(lower, "evt"))
        return ListKind::Event;
    if (holds(lower, "rec") || holds(lower, "ini"))
        return ListKind::Normal;
    if (holds(lower, "emg"))
        return ListKind::Manual;
    return ListKind::Unknown;
}

QString RecordingName::listKindText(ListKind kind) {
    switch (kind) {
    case ListKind::Event:
        return QStringLiteral("EVT");
    case ListKind::Normal:
        return QStringLiteral("NOR");
    case ListKind::Manual:
        return QStringLiteral("EMG");
    case ListKind::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

ListKind RecordingName::listKindFromText(const QString& text) {
    for (ListKind kind : {ListKind::Event, ListKind::Normal, ListKind::Manual})
        if (text == listKindText(kind))
            return kind;
    return ListKind::Unknown;
}

EventTypeCode RecordingName::eventType(const QString& file_name) {
    const QString lower = file_name.toLower();
    if (!holds(lower, ".mp4"))
        return EventTypeCode::Unknown;
    if (holds(lower, "ini") || holds(lower, "rec"))
        return EventTypeCode::Normal;
    if (holds(lower, "evt"))
        return EventTypeCode::Event;
    if (holds(lower, "img"))
        return EventTypeCode::Image;
    if (holds(lower, "emg"))
        return EventTypeCode::Manual;
    return EventTypeCode::Unknown;
}

ListKind RecordingName::listKindOfEventType(int event_type) {
    switch (event_type) {
    case static_cast<int>(EventTypeCode::Event):
        return ListKind::Event;
    case static_cast<int>(EventTypeCode::Normal):
        return ListKind::Normal;
    case static_cast<int>(EventTypeCode::Manual):
        return ListKind::Manual;
    default:
        return ListKind::Unknown;
    }
}

ViewSide RecordingName::side(const QString& file_name) {
    return holds(file_name.toLower(), "_2.mp4") ? ViewSide::Rear : ViewSide::Front;
}

bool RecordingName::isRearOnly(const QString& file_name) {
    const QString lower = file_name.toLower();
    return holds(lower, "_2.mp4") && !holds(lower, "_1.mp4");
}

QString RecordingName::pairStem(const QString& file_name) {
    const qsizetype mark = std::max(file_name.lastIndexOf(QLatin1String("_1.mp4"), -1, Qt::CaseInsensitive),
                                    file_name.lastIndexOf(QLatin1String("_2.mp4"), -1, Qt::CaseInsensitive));
    if (mark >= 0)
        return file_name.left(mark);
    const QRegularExpressionMatch stamp = startStamp(file_name);
    return stamp.hasMatch() ? file_name.left(stamp.capturedEnd()) : file_name.left(kStemLength);
}

QString RecordingName::rearPartnerName(const QString& front_file_name) {
    // The extension as written, with whatever follows it (a name may end in a line feed).
    const qsizetype extension = front_file_name.lastIndexOf(QLatin1String(".mp4"), -1, Qt::CaseInsensitive);
    return pairStem(front_file_name) + QStringLiteral("_2") +
           (extension >= 0 ? front_file_name.mid(extension) : QStringLiteral(".mp4"));
}

QRegularExpressionMatch RecordingName::startStamp(const QString& file_name) {
    // yyMMdd_HHmmss, standing alone (not part of a longer run of digits).
    static const QRegularExpression kStamp(QStringLiteral("(?<![0-9])([0-9]{6})_([0-9]{6})(?![0-9])"));
    return kStamp.match(file_name);
}

QDateTime RecordingName::startTime(const QString& file_name) {
    const QRegularExpressionMatch match = startStamp(file_name);
    if (!match.hasMatch())
        return {};
    const QString day = match.captured(1);
    const QString time = match.captured(2);
    const QDate date(2000 + day.left(2).toInt(), day.mid(2, 2).toInt(), day.mid(4, 2).toInt());
    const QTime clock(time.left(2).toInt(), time.mid(2, 2).toInt(), time.mid(4, 2).toInt());
    if (!date.isValid() || !clock.isValid())
        return {};
    return QDateTime(date, clock);
}

QByteArray RecordingName::chronologicalKey(const QString& file_name) {
    return file_name.mid(3).toUtf8();
}

} // namespace trevano
