#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/library/DatabaseError.h"
#include "core/library/LibraryRoles.h"

#include <QTextStream>

namespace trevano::cli {

// roles --db URL [--ingest ROLE]... [--viewer ROLE]...: run once by the library's owner.
// Makes the library's tables where missing and the roles trevano_ingest (may add) and
// trevano_viewer (may only read), and makes the named roles members.
int runRoles(const QStringList& arguments) {
    QTextStream err(stderr);
    QString address;
    QStringList ingest, viewer;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size()) {
            err << "trevano-cli roles: '" << DisplayName::singleLine(option) << "' needs a value\n";
            return 2;
        }
        const QString value = arguments[++i];
        if (option == QLatin1String("--db"))
            address = value;
        else if (option == QLatin1String("--ingest"))
            ingest << value;
        else if (option == QLatin1String("--viewer"))
            viewer << value;
        else {
            err << "trevano-cli roles: unexpected argument '" << DisplayName::singleLine(option) << "'\n";
            return 2;
        }
    }
    if (address.isEmpty()) {
        err << "usage: trevano-cli roles --db URL [--ingest ROLE]... [--viewer ROLE]...\n";
        return 2;
    }
    try {
        QTextStream out(stdout);
        for (const QString& line : LibraryRoles::create(address, ingest, viewer))
            out << DisplayName::singleLine(line) << "\n";
        return 0;
    } catch (const DatabaseError& error) {
        err << "trevano-cli roles: " << error.message() << "\n";
        return 1;
    }
}

} // namespace trevano::cli
