#pragma once

#include "core/library/SearchCriteria.h"
#include "core/library/SqlValue.h"

#include <QList>
#include <QString>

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
};

} // namespace trevano
