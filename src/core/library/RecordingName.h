#pragma once

#include <QDateTime>
#include <QRegularExpressionMatch>
#include <QString>

namespace trevano {

// Kind shown in the file list; the text is what the list and the scan store.
enum class ListKind { Event, Normal, Manual, Unknown };

// Kind code stored in file_info.evttype.
enum class EventTypeCode : int { Normal = 0, Event = 1, Image = 2, Manual = 3, Unknown = 9 };

enum class ViewSide { Front, Rear };

// The recorder's naming rules. Every test lower-cases the name and looks for a
// substring anywhere in it, as the recorder's names carry their marks at no fixed place.
class RecordingName {
public:
    static constexpr int kStemLength = 17;

    // A recording at all: the name holds ".mp4".
    static bool isRecording(const QString& file_name);
    // What the folder scan admits: a recording holding one of "ini", "rec", "evt", "emg".
    static bool isListedKind(const QString& file_name);

    // List kind, tested in the order "evt", "rec"/"ini", "emg".
    static ListKind listKind(const QString& file_name);
    static QString listKindText(ListKind kind);
    static ListKind listKindFromText(const QString& text);

    // evttype, tested in the order "ini", "rec", "evt", "img", "emg"; 9 otherwise.
    static EventTypeCode eventType(const QString& file_name);
    // List kind shown for a stored evttype (2 and 9 show as "Unknown").
    static ListKind listKindOfEventType(int event_type);

    // "_2.mp4" marks a rear file; anything else (including neither suffix) is a front file.
    static ViewSide side(const QString& file_name);
    static bool isRearOnly(const QString& file_name);
    // What the files of one recording share, the views' mark and extension left out: the
    // name before its "_1.mp4" or "_2.mp4" ("evt_141023_100100" of "evt_141023_100100_1.mp4",
    // "rec_x_141023_081204" of "rec_x_141023_081204_2.mp4"); without that mark, the name up
    // to the end of its start stamp ("evt_141023_100100" of "evt_141023_100100_1_copy.mp4"),
    // or its first 17 characters when it has no stamp either. The card scan joins the files of one folder
    // that share it into one recording (CardFolderIndex), and the viewer plays a front file with the rear
    // file so joined.
    static QString pairStem(const QString& file_name);
    // The name the rear partner of a front file has by that rule: its pair stem, "_2" and
    // the extension as the front writes it (".mp4", ".MP4"); for the recorder's usual
    // 17-character stems the stem followed by "_2.mp4".
    static QString rearPartnerName(const QString& front_file_name);

    // The local start time the recorder writes into its names ("evt_141023_100100_1.mp4":
    // 23 October 2014, 10:01:00), or an invalid time when the name carries none. Unlike a
    // file's modification time it survives copying the card.
    static QDateTime startTime(const QString& file_name);

    // Chronological key: the name without its first three characters, compared byte by byte.
    static QByteArray chronologicalKey(const QString& file_name);

private:
    static QRegularExpressionMatch startStamp(const QString& file_name);
};

} // namespace trevano
