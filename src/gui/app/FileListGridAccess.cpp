#include "gui/app/FileListGridAccess.h"

#include "gui/library/FileListGrid.h"

namespace trevano {

int FileListGridAccess::rowCount() const {
    return grid_.rowCount();
}

QString FileListGridAccess::fileName(int row) const {
    return grid_.fileName(row);
}

QString FileListGridAccess::folder(int row) const {
    return grid_.folder(row);
}

bool FileListGridAccess::isChecked(int row) const {
    return grid_.isChecked(row);
}

void FileListGridAccess::selectFileNameCell(int row) {
    grid_.selectRow(row);
}

} // namespace trevano
