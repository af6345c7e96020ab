#pragma once

#include "core/common/MessageError.h"

namespace trevano {

// A report export (workbook, PDF, picture) that could not be written; an earlier file
// of that name is left in place.
class ReportFileError : public MessageError {
public:
    using MessageError::MessageError;
};

} // namespace trevano
