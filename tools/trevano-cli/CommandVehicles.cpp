#include "Commands.h"
#include "LibraryToRead.h"

#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"

#include <QTextStream>

namespace trevano::cli {

// vehicles --db PATH|URL: the names of the vehicles the library holds recordings of, one a
// line, sorted.
int runVehicles(const QStringList& arguments) {
    QTextStream err(stderr);
    if (arguments.size() != 2 || arguments[0] != QLatin1String("--db")) {
        err << "usage: trevano-cli vehicles --db PATH|URL\n";
        return 2;
    }
    try {
        std::optional<Library> library = openLibraryToRead(arguments[1], err);
        if (!library)
            return 1;
        QTextStream out(stdout);
        for (const QString& vehicle : library->vehicles())
            out << DisplayName::singleLine(vehicle) << "\n";
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli vehicles: " << error.message() << "\n";
        return 1;
    }
}

} // namespace trevano::cli
