#pragma once

#include "core/common/MessageError.h"

namespace trevano {

// A track export that could not be written; the earlier file is left in place.
class TrackFileError : public MessageError {
public:
    using MessageError::MessageError;
};

} // namespace trevano
