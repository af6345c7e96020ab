#include "LibraryToRead.h"

#include <QFileInfo>

namespace trevano::cli {

std::optional<Library> openLibraryToRead(const QString& database_path, QTextStream& err) {
    if (!QFileInfo::exists(database_path)) {
        err << database_path << " does not exist. Run 'trevano-cli index' to create it.\n";
        return std::nullopt;
    }
    return Library::open(database_path);
}

} // namespace trevano::cli
