#pragma once

#include "core/reports/EcoReportFigures.h"

#include <QList>
#include <QString>

namespace trevano {

// Everything the ECO Drive Report workbook holds.
struct EcoWorkbookContent {
    QString plate_number;
    QString driver;
    QString remark;
    // The figures of the last Make Report (first sheet).
    EcoReportFigures summary;
    // One row per recording, read again when the workbook is written (second sheet).
    QList<EcoFileFigures> rows;
    // JPEG pictures of the two charts; an empty path leaves that picture out.
    QString chart1_jpeg_path;
    QString chart2_jpeg_path;
};

} // namespace trevano
