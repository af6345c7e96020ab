#pragma once

#include "core/library/DatabaseError.h"

#include <QString>

namespace trevano {

// What "Test connection" found at a library's address.
struct LibraryConnectionReport {
    bool ok = false;
    DatabaseProblem problem = DatabaseProblem::Other; // when not ok
    // One or two sentences for the user: what was found, or what is wrong and what to do.
    QString sentence;
    // Whether this connection may add recordings (a server's role and the server allow it).
    bool may_add = false;
};

// Looks at a library's address without changing anything there: for a file, whether it
// is a library; for a server, whether it answers, the database exists, the password is
// right, PostGIS is installed, the role may read the library (and add to it), and the
// library's version is one this program knows.
class LibraryConnectionTest {
public:
    static LibraryConnectionReport run(const QString& library_address);
};

} // namespace trevano
