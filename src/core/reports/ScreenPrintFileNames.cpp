/*
 * Derives the front and rear picture paths and the picture format from a save-dialog choice.
 */
#include "core/reports/ScreenPrintFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

ScreenPrintFileNames ScreenPrintFileNames::forChoice(const QString& chosen_path,
                                                     const QString& chosen_filter) {
    QFileInfo chosen(chosen_path);
    // suffix is the part after the last dot and completeBaseName the part before it: report.v2.jpg
    // gives report.v2 and jpg.
    QString extension = chosen.suffix();
    QString base_name = chosen.completeBaseName();
    if (extension.isEmpty()) {
        extension = QLatin1String(kDefaultExtension);
        base_name = chosen.fileName();
    }
    ScreenPrintFileNames names;
    names.folder = QDir::toNativeSeparators(chosen.absolutePath());
    if (!names.folder.endsWith(QDir::separator()))
        names.folder += QDir::separator();
    names.base_name = base_name;
    // These paths are built with '/' separators, unlike folder, which is converted to native ones.
    const QString stem = QDir(chosen.absolutePath()).filePath(base_name);
    names.front_path = stem + QStringLiteral("_1.") + extension;
    names.rear_path = stem + QStringLiteral("_2.") + extension;
    names.format =
        chosen_filter == QLatin1String(kBitmapFilter) ? PictureFileFormat::Bitmap : PictureFileFormat::Jpeg;
    return names;
}

} // namespace trevano
