#pragma once

#include "core/settings/SetupInfo.h"

#include <QStringList>

namespace trevano {

// Every field of a record as "name=raw (meaning)", in file order, for people reading
// a configuration file outside the window.
class SetupInfoDescription {
public:
    static QStringList lines(const SetupInfo& info);
};

} // namespace trevano
