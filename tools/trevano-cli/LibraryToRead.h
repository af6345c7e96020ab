#pragma once

#include "core/library/Library.h"

#include <QString>
#include <QTextStream>

#include <optional>

namespace trevano::cli {

// Opens the library a command reads (--db PATH or --db postgresql://…). Where there is no
// file at the path, nothing, after telling err how to make one: that helps the user more
// than the error of opening a missing file would. Throws DatabaseError as Library::open
// does.
std::optional<Library> openLibraryToRead(const QString& library_address, QTextStream& err);

} // namespace trevano::cli
