#pragma once

#include "core/common/MessageError.h"

namespace trevano {

// What kind of failure it was, so a build can tell a damaged library (moved aside and
// rebuilt) from a library it must not touch.
enum class DatabaseProblem { Other, Damaged, ReadOnly };

// A failure of the library database: what was being done and SQLite's own words, or,
// for a damaged or read-only library, a sentence naming the file.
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
