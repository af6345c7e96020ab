#pragma once

#include <QString>

namespace trevano {

// What continuous play reads of the file list. Row 0 is the header; data rows are
// 1 .. rowCount() - 1.
class FileListRows {
public:
    virtual ~FileListRows() = default;
    virtual int rowCount() const = 0;
    virtual QString fileName(int row) const = 0;
    // Folder of the row's file, without a trailing separator.
    virtual QString folder(int row) const = 0;
    virtual bool isChecked(int row) const = 0;
};

} // namespace trevano
