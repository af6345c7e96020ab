#pragma once

#include <QString>

#include <stdexcept>

namespace trevano {

// A failure of the library database: what was being done and SQLite's own words.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace trevano
