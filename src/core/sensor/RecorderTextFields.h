#pragma once

#include <QByteArray>

#include <cstddef>
#include <vector>

namespace trevano {

// Splits the recorder's comma-separated texts (GPS sentences) into fields the way the
// recorder's companion software always has: the text ends at the first NUL; an empty
// field between two commas counts; blanks and control characters end a field and are
// dropped (so they also separate fields); a field that begins with a double quote is a
// quoted text in which a doubled quote stands for one; a comma at the very end adds an
// empty last field.
class RecorderTextFields {
public:
    static std::vector<QByteArray> split(const char* text, std::size_t max_length);
};

} // namespace trevano
