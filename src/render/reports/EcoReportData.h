#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace trevano {

// The named fields of the ECO Drive Report page, filled from the window (or the CLI).
struct EcoReportData {
    QImage chart1Pic;
    QImage chart2Pic;
    QString memPlateNumber;
    QString memDriver;
    QString memRemark;
    QString memPrintDate;
    QStringList description_lines;
    QString memBasePoint;
    QString memDriverAvg;
    QString memOverCount;
    QString memOverCountTotal;
    QString memFileCount;

    // Fills the five result fields from the result lines (missing lines stay empty).
    void setResultLines(const QStringList& lines);
};

} // namespace trevano
