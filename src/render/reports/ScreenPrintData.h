#pragma once

#include "render/reports/ReportPanelMemos.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace trevano {

// The named fields of the one-page "Image Report" of Screen Print.
struct ScreenPrintData {
    QImage Picture1; // front view
    QImage Picture2; // rear view
    // A recording of three or more views: views 3 and on, in view order, and every view's
    // name from the front view on; the page then lays all views out in a grid. Empty for
    // a recording of one or two views.
    QList<QImage> FurtherPictures;
    QStringList ViewCaptions;
    QImage Map; // the map of the position and track; null when there is no map to show
    ReportPanelMemos panel;
    QString memSpeedUnit = QStringLiteral("mph"); // printed after the speed
    QString memPrintDate;
};

} // namespace trevano
