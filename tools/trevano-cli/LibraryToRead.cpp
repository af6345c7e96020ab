#include "LibraryToRead.h"

#include "core/library/LibraryAddress.h"

#include <QFileInfo>

namespace trevano::cli {

std::optional<Library> openLibraryToRead(const QString& library_address, QTextStream& err) {
    if (!LibraryAddress::looksLikeServer(library_address) && !QFileInfo::exists(library_address)) {
        err << library_address << " does not exist. Run 'trevano-cli index' to create it.\n";
        return std::nullopt;
    }
    return Library::open(library_address);
}

} // namespace trevano::cli
