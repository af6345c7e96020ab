#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/library/LibraryConnectionTest.h"

#include <QTextStream>

namespace trevano::cli {

// check-library --db PATH|URL: what the viewer's "Test connection" says about the address,
// changing nothing. Exit code 0 when the library can be used.
int runCheckLibrary(const QStringList& arguments) {
    if (arguments.size() != 2 || arguments[0] != QLatin1String("--db")) {
        QTextStream(stderr) << "usage: trevano-cli check-library --db PATH|URL\n";
        return 2;
    }
    const LibraryConnectionReport report = LibraryConnectionTest::run(arguments[1]);
    QTextStream(report.ok ? stdout : stderr) << DisplayName::singleLine(report.sentence) << "\n";
    return report.ok ? 0 : 1;
}

} // namespace trevano::cli
