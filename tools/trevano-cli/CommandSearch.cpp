#include "Commands.h"
#include "LibraryToRead.h"

#include "core/card/CardLayoutRegistry.h"
#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"
#include "core/library/Library.h"
#include "core/library/LibraryMessages.h"
#include "core/library/SearchCriteria.h"

#include <QTextStream>

namespace trevano::cli {

namespace {

bool parseDate(const QString& text, QDate* date) {
    *date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date->isValid();
}

std::optional<SearchViewCount> viewCount(const QString& text) {
    if (text == QLatin1String("1"))
        return SearchViewCount::One;
    if (text == QLatin1String("2"))
        return SearchViewCount::Two;
    if (text == QLatin1String("3"))
        return SearchViewCount::Three;
    if (text == QLatin1String("4+"))
        return SearchViewCount::FourOrMore;
    return std::nullopt;
}

} // namespace

// search --db PATH [--kinds normal,event,manual,parking] [--from YYYY-MM-DD] [--to YYYY-MM-DD]
//        [--g X,Y,Z] [--speed S] [--layout NAME] [--views 1|2|3|4+]: one fname per line, in
//        the order the library returns them. The layout and the views are read from each
//        recording's path and the folder it lies in.
// A name holding a line break, an escape or a direction override is printed with those
// characters escaped, so each line is one recording and reads as what the name holds.
int runSearch(const QStringList& arguments) {
    QTextStream err(stderr);
    QTextStream out(stdout);
    QString database_path;
    SearchCriteria criteria;
    QDate from, to;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            err << "trevano-cli search: '" << option << "' needs a value\n";
            return 2;
        }
        const QString value = arguments[++i];
        if (option == QLatin1String("--db")) {
            database_path = value;
        } else if (option == QLatin1String("--kinds")) {
            criteria.kind_filter = true;
            for (const QString& kind : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (kind == QLatin1String("normal"))
                    criteria.normal = true;
                else if (kind == QLatin1String("event"))
                    criteria.event = true;
                else if (kind == QLatin1String("manual"))
                    criteria.manual = true;
                else if (kind == QLatin1String("parking"))
                    criteria.parking = true;
                else {
                    err << "trevano-cli search: unknown kind '" << DisplayName::singleLine(kind)
                        << "' (normal, event, manual, parking)\n";
                    return 2;
                }
            }
        } else if (option == QLatin1String("--layout")) {
            const QStringList layouts = CardLayoutRegistry::standard().names();
            if (!layouts.contains(value)) {
                err << "trevano-cli search: unknown layout '" << DisplayName::singleLine(value) << "' ("
                    << layouts.join(QStringLiteral(", ")) << ")\n";
                return 2;
            }
            criteria.layout = value;
        } else if (option == QLatin1String("--views")) {
            const std::optional<SearchViewCount> views = viewCount(value);
            if (!views) {
                err << "trevano-cli search: --views needs 1, 2, 3 or 4+, not '"
                    << DisplayName::singleLine(value) << "'\n";
                return 2;
            }
            criteria.views = *views;
        } else if (option == QLatin1String("--from") || option == QLatin1String("--to")) {
            criteria.date_filter = true;
            if (!parseDate(value, option == QLatin1String("--from") ? &from : &to)) {
                err << "trevano-cli search: " << option << " needs a date YYYY-MM-DD, not '" << value
                    << "'\n";
                return 2;
            }
        } else if (option == QLatin1String("--g")) {
            const QStringList parts = value.split(QLatin1Char(','));
            std::optional<double> x, y, z;
            if (parts.size() == 3) {
                x = SearchCriteria::parseThreshold(parts[0]);
                y = SearchCriteria::parseThreshold(parts[1]);
                z = SearchCriteria::parseThreshold(parts[2]);
            }
            if (!x || !y || !z) {
                err << "trevano-cli search: --g needs three numbers X,Y,Z in g, not '" << value << "'\n";
                return 2;
            }
            criteria.gsensor_filter = true;
            criteria.gx_above = *x;
            criteria.gy_above = *y;
            criteria.gz_above = *z;
        } else if (option == QLatin1String("--speed")) {
            const auto speed = SearchCriteria::parseThreshold(value);
            if (!speed) {
                err << "trevano-cli search: --speed needs a number of miles per hour, not '" << value
                    << "'\n";
                return 2;
            }
            criteria.speed_filter = true;
            criteria.speed_above_mph = *speed;
        } else {
            err << "trevano-cli search: unknown option '" << option << "'\n";
            return 2;
        }
    }
    if (database_path.isEmpty()) {
        err << "usage: trevano-cli search --db PATH [--kinds normal,event,manual,parking] [--from "
               "YYYY-MM-DD] "
               "[--to YYYY-MM-DD] [--g X,Y,Z] [--speed S] [--layout NAME] [--views 1|2|3|4+]\n";
        return 2;
    }
    if (criteria.date_filter) {
        // An open end of the range reaches as far as any recording can.
        criteria.from = from.isValid() ? from : QDate(1899, 12, 30);
        criteria.to = to.isValid() ? to : QDate(9999, 12, 31);
        if (criteria.to < criteria.from) {
            err << "Check to Start and End Time.\n";
            return 2;
        }
    }
    try {
        std::optional<Library> library = openLibraryToRead(database_path, err);
        if (!library)
            return 1;
        if (!library->requireLibraryTables()) {
            err << LibraryMessages::noRows() << " (" << database_path << " holds no table yet)\n";
            return 1;
        }
        for (const auto& recording : library->search(criteria))
            out << DisplayName::singleLine(recording.fname) << "\n";
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli search: " << error.message() << "\n";
        return 1;
    }
}

} // namespace trevano::cli
