#pragma once

#include "core/settings/SetupInfo.h"

#include <QString>
#include <QStringList>

namespace trevano {

// Changes a record from "KEY=VALUE" texts in the user's terms (quality=High,
// gsensor=0.4,0.5,0.5, record_time=1:50, brightness=-2, buzzer=on, …), with the
// Settings window's ranges and encodings. Numbers are written with ".".
class SetupFieldEditor {
public:
    // Applies one assignment. On error the record is unchanged and the message says
    // what was wrong; on success the result is empty.
    static QString apply(SetupInfo& info, const QString& assignment);

    // Applies all assignments or none: the first error is returned and the record is
    // left as it was.
    static QString applyAll(SetupInfo& info, const QStringList& assignments);

    // One line per key with its accepted values, for the command's help.
    static QStringList keyHelp();
};

} // namespace trevano
