#pragma once

#include <QFileInfo>
#include <QString>

// Files recorded by real cameras, kept in a folder beside the project (see its README).
// A test reads them where they exist and skips where they do not:
//     const QString path = realFile("gopro_karma.mp4");
//     if (path.isEmpty()) QSKIP("the real camera files are not on this machine");
inline QString realFile(const char* name) {
#ifdef TREVANO_REAL_FILES_DIR
    const QString path = QStringLiteral(TREVANO_REAL_FILES_DIR "/") + QLatin1String(name);
    return QFileInfo(path).isFile() ? QFileInfo(path).canonicalFilePath() : QString();
#else
    Q_UNUSED(name);
    return {};
#endif
}
