#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace trevano {

// A value bound to a statement parameter or read from a result column.
using SqlValue = std::variant<std::monostate, std::int64_t, double, QString>;

} // namespace trevano
