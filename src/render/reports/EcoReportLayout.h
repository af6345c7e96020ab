#pragma once

#include "render/reports/EcoReportData.h"
#include "render/reports/ReportDocument.h"

#include <QSizeF>

namespace trevano {

// The one-page A4 portrait ECO Drive Report.
class EcoReportLayout {
public:
    static constexpr const char* kTitle = "ECO Drive Report";
    // Size of each chart picture on the page, in points.
    static QSizeF chartPictureSizePt();
    static ReportDocument document(const EcoReportData& data);
};

} // namespace trevano
