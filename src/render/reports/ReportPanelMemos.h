#pragma once

#include <QString>

namespace trevano {

// The information panel's values as a report prints them (the memo fields shared by
// the Screen Print and Event Reports).
struct ReportPanelMemos {
    QString memGX;
    QString memGY;
    QString memGZ;
    QString memLatitude;
    QString memLongitude;
    QString memSpeed;
    QString memDate;
};

} // namespace trevano
