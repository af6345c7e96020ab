#pragma once

#include "core/library/SearchCriteria.h"
#include "core/library/SqlValue.h"
#include "core/sensor/SensorUnits.h"

#include <QList>
#include <QString>

#include <optional>

namespace trevano {

// The search query over file_info: fixed conditions in the text, every value the user
// typed or picked bound as a parameter in the order of its "?".
struct SearchStatement {
    QString sql;
    QList<SqlValue> values;

    static constexpr const char* kSelectRecordings =
        "select fname, ctime_date, ctime_time, size, path, evttype from file_info ";

    static SearchStatement build(const SearchCriteria& criteria);
    static SearchStatement allRecordings();

    // A threshold as typed in the search form ("." as decimal point; blanks around it
    // allowed); none when it is not a number.
    static std::optional<double> parseThreshold(const QString& text);
    // A speed threshold typed in the unit the user reads speeds in, in the unit the
    // library stores (miles per hour): 100 km/h search above 62.137... mph.
    static double speedThresholdMph(double typed, SpeedUnit unit);
};

} // namespace trevano
