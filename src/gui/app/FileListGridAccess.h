#pragma once

#include "gui/playback/FileListAccess.h"

namespace trevano {

class FileListGrid;

// The search page's file list as continuous play reads it.
class FileListGridAccess final : public FileListAccess {
public:
    explicit FileListGridAccess(FileListGrid& grid)
        : grid_(grid) {}

    int rowCount() const override;
    QString fileName(int row) const override;
    QString folder(int row) const override;
    bool isChecked(int row) const override;
    void selectFileNameCell(int row) override;

private:
    FileListGrid& grid_;
};

} // namespace trevano
