#pragma once

#include <QString>

#include <stdexcept>

namespace trevano {

// A failure that carries the user-facing message saying what went wrong. Each kind of
// failure derives its own type so callers catch only what they can handle.
class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace trevano
