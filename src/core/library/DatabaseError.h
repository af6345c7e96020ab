#pragma once

#include "core/common/MessageError.h"

namespace trevano {

// What kind of failure it was, so a build can tell a damaged library (moved aside and
// rebuilt) from a library it must not touch, and a library on a server can say what is
// wrong with the connection (the viewer's connection test shows the sentence).
enum class DatabaseProblem {
    Other,
    Damaged,
    ReadOnly,      // a file that cannot be written; a role or a server that may only read
    Unreachable,   // no server answers at the address, or the connection was lost
    WrongDatabase, // the server answers but has no database of that name
    NoPostgis,     // the database lacks the PostGIS extension
    NoPermission,  // the role may not connect, or may not read the library
    WrongPassword, // the server refused the password (or found none)
    NewerLibrary,  // made by a newer Trevano: its schema is not known here
    BadAddress,    // the address cannot be used as it is written
};

// A failure of the library database: what was being done and the database's own words,
// or, for a damaged or read-only library, a sentence naming the file or the server (never
// a password).
class DatabaseError : public MessageError {
public:
    explicit DatabaseError(const QString& message, DatabaseProblem problem = DatabaseProblem::Other)
        : MessageError(message)
        , problem_(problem) {}
    DatabaseProblem problem() const { return problem_; }

private:
    DatabaseProblem problem_;
};

} // namespace trevano
