#pragma once

#include "core/playback/FileListRows.h"

namespace trevano {

// The file list as continuous play sees it: its rows, plus selecting a row's
// file-name cell with scrolling it into view.
class FileListAccess : public FileListRows {
public:
    virtual void selectFileNameCell(int row) = 0;
};

} // namespace trevano
