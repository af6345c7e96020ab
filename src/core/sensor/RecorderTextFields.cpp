#include "core/sensor/RecorderTextFields.h"

namespace trevano {

namespace {

constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

bool isBlank(unsigned char c) {
    return c >= 1 && c <= ' ';
}

} // namespace

std::vector<QByteArray> RecorderTextFields::split(const char* text, std::size_t max_length) {
    std::size_t length = 0;
    while (length < max_length && text[length] != '\0')
        ++length;
    const auto at = [&](std::size_t i) -> unsigned char {
        return i < length ? static_cast<unsigned char>(text[i]) : 0;
    };

    std::vector<QByteArray> fields;
    std::size_t p = 0;
    while (isBlank(at(p)))
        ++p;
    while (at(p) != 0) {
        QByteArray field;
        if (at(p) == kQuote) {
            ++p;
            while (at(p) != 0) {
                if (at(p) == kQuote) {
                    if (at(p + 1) == kQuote) {
                        field.append(kQuote);
                        p += 2;
                        continue;
                    }
                    ++p; // closing quote
                    break;
                }
                field.append(static_cast<char>(at(p++)));
            }
        } else {
            const std::size_t begin = p;
            while (at(p) > ' ' && at(p) != kDelimiter)
                ++p;
            field = QByteArray(text + begin, static_cast<qsizetype>(p - begin));
        }
        fields.push_back(field);
        while (isBlank(at(p)))
            ++p;
        if (at(p) == kDelimiter) {
            if (at(p + 1) == 0)
                fields.emplace_back();
            do
                ++p;
            while (isBlank(at(p)));
        }
    }
    return fields;
}

} // namespace trevano
