#pragma once

#include "render/reports/ReportDocument.h"
#include "render/reports/ScreenPrintData.h"

namespace trevano {

// The one-page A4 portrait "Image Report": the values, then the front picture above the
// rear picture (every view of a recording of three or more in a grid: two columns for up to
// four views, three for five or six), then the map when there is one.
class ScreenPrintLayout {
public:
    static constexpr const char* kTitle = "Image Report";
    static ReportDocument document(const ScreenPrintData& data);
};

} // namespace trevano
