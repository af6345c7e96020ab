#include "core/common/ProgramDataFile.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

QString ProgramDataFile::path(const QString& program_folder, const QString& data_folder_from_program,
                              const QString& file_name) {
    const QDir program(program_folder);
    const QString installed =
        QDir::cleanPath(program.filePath(data_folder_from_program + QLatin1Char('/') + file_name));
    if (QFileInfo(installed).isFile())
        return installed;
    const QString beside = program.filePath(file_name);
    if (QFileInfo(beside).isFile())
        return beside;
    return installed;
}

} // namespace trevano
