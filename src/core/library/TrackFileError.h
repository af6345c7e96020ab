#pragma once

#include <QString>

#include <stdexcept>

namespace trevano {

// A track export that could not be written; the earlier file is left in place.
class TrackFileError : public std::runtime_error {
public:
    explicit TrackFileError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace trevano
