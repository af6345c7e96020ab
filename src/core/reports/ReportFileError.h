#pragma once

#include <QString>

#include <stdexcept>

namespace trevano {

// A report export (workbook, PDF, picture) that could not be written; an earlier file
// of that name is left in place.
class ReportFileError : public std::runtime_error {
public:
    explicit ReportFileError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

} // namespace trevano
