#pragma once

#include <QString>

namespace trevano {

// One file_info row.
struct LibraryRecording {
    QString fname;
    qint64 ctime_date = 0; // day number
    qint64 ctime_time = 0; // seconds since local midnight
    QString size;          // decimal digits
    QString path;          // folder, no trailing separator
    int evttype = 9;
};

} // namespace trevano
