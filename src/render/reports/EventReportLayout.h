#pragma once

#include "render/reports/EventReportData.h"
#include "render/reports/ReportDocument.h"

namespace trevano {

// The Event Report: an A4 portrait page with the texts, the G-sensor chart and the map,
// then an A4 landscape page with the four pictures and their captions.
class EventReportLayout {
public:
    static constexpr const char* kTitle = "Event Report";
    // Written in the map's box when the first capture had no map.
    static constexpr const char* kNoMapNotice = "No GPS position";
    static ReportDocument document(const EventReportData& data);
};

} // namespace trevano
