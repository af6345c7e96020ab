#pragma once

#include <QString>

namespace trevano {

// What the windows that read the library say when there is nothing to read.
struct LibraryMessages {
    static QString noDatabase() { return QStringLiteral("blackbox.db does not exist. Click MakeDB to create it."); }
    static QString noRows() { return QStringLiteral("There are no rows in the database"); }
};

} // namespace trevano
