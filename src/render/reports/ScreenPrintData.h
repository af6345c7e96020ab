#pragma once

#include "render/reports/ReportPanelMemos.h"

#include <QImage>
#include <QString>

namespace trevano {

// The named fields of the one-page "Image Report" of Screen Print.
struct ScreenPrintData {
    QImage Picture1; // front view
    QImage Picture2; // rear view
    QImage Map;      // the map of the position and track; null when there is no map to show
    ReportPanelMemos panel;
    QString memSpeedUnit = QStringLiteral("Mile"); // printed after the speed
    QString memPrintDate;
};

} // namespace trevano
