#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStringList>
#include <QTemporaryDir>

// Looks into PDF files with poppler's command-line tools.
namespace trevano::test {

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of the whole document, in reading order.
inline void keepForInspection(const QString& path);

inline QString pdfText(const QString& path, int page = 0) {
    keepForInspection(path);
    QStringList arguments{QStringLiteral("-layout")};
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                  << QString::number(page);
    return runTool(QStringLiteral("pdftotext"), arguments << path << QStringLiteral("-"));
}

// The size of every page in points, in page order.
inline QList<QSizeF> pdfPageSizes(const QString& path) {
    const QString info =
        runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QStringLiteral("99"), path});
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    auto matches = line.globalMatch(info);
    while (matches.hasNext()) {
        const auto match = matches.next();
        sizes << QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble());
    }
    return sizes;
}

// One page drawn as a picture (pdftoppm), as a reader of the file sees it; null when it
// cannot be drawn.
inline QImage pdfPageImage(const QString& path, int page, int dpi) {
    keepForInspection(path);
    QTemporaryDir folder;
    const QString stem = folder.filePath(QStringLiteral("page"));
    QProcess process;
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                   QString::number(page), QStringLiteral("-l"), QString::number(page),
                   QStringLiteral("-singlefile"), path, stem});
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return QImage();
    return QImage(stem + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

inline bool isA4Portrait(const QSizeF& size) {
    return qAbs(size.width() - 595) < 1.5 && qAbs(size.height() - 842) < 1.5;
}
inline bool isA4Landscape(const QSizeF& size) {
    return isA4Portrait(size.transposed());
}

// With TREVANO_KEEP_REPORTS=folder set, a copy of each checked report stays there to be
// looked at (pdftoppm -png -r 60 ...).
inline void keepForInspection(const QString& path) {
    const QString folder = qEnvironmentVariable("TREVANO_KEEP_REPORTS");
    if (folder.isEmpty())
        return;
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    QFile::remove(copy);
    QFile::copy(path, copy);
}

} // namespace trevano::test
