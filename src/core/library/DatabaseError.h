#pragma once

#include "core/common/MessageError.h"

namespace trevano {

// A failure of the library database: what was being done and SQLite's own words.
class DatabaseError : public MessageError {
public:
    using MessageError::MessageError;
};

} // namespace trevano
