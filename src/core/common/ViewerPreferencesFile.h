#pragma once

#include <QString>

namespace trevano {

// The viewer's preferences file: QSettings' user file for the viewer's organisation and
// application name, whichever program asks (the command line runs under a name of its
// own). What the viewer and the command line both keep there (telemetry shifts of
// recordings outside the library, the event thresholds) is read and written through this
// path, so they agree on one file. On the systems the program runs on it is an INI file
// (on Linux ~/.config/Trevano/Trevano.conf).
class ViewerPreferencesFile {
public:
    static QString path();
};

} // namespace trevano
