#pragma once

#include "render/reports/ReportPanelMemos.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace trevano {

// The named fields of the two-page Event Report.
struct EventReportData {
    QImage picChart;        // the G-sensor chart at the first capture
    QImage picGoogle;       // the map at the first capture
    QList<QImage> pictures; // Picture1 ... Picture4, where present
    QStringList memos;      // Memo1 ... Memo4, where present (CR between lines)
    QString memPlateNumber;
    QString memDriver;
    QString memRemark;
    ReportPanelMemos panel;
    QString memPrintDate;
};

} // namespace trevano
