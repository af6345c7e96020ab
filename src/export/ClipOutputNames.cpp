/*
 * Derives an export's file names: fileNameWord() reduces a role to a word fit for a file name, and
 * videoFiles() joins the output's stem, each view's word and the suffix, numbering words that
 * repeat.
 */
#include "export/ClipOutputNames.h"

#include <QDir>
#include <QFileInfo>

namespace trevano {

QString ClipOutputNames::fileNameWord(const QString& role_name) {
    QString word;
    // Trimming first keeps edge spaces from becoming underscores; other characters are dropped and
    // the word is cut at 40.
    for (const QChar c : role_name.trimmed())
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            word += c;
        else if (c.isSpace())
            word += QLatin1Char('_');
    return word.left(40);
}

QStringList ClipOutputNames::videoFiles(const ClipRequest& request) {
    if (request.layout != ClipLayout::EachView)
        return {request.output_path};
    const QFileInfo output(request.output_path);
    // An output with no suffix keeps its whole name as the stem and gets "mp4": "clip" gives
    // "clip_front.mp4".
    const QString suffix = output.suffix().isEmpty() ? QStringLiteral("mp4") : output.suffix();
    const QString stem = output.suffix().isEmpty() ? output.fileName() : output.completeBaseName();
    QStringList words;
    for (std::size_t i = 0; i < request.views.size(); ++i) {
        const QString word = fileNameWord(request.views[i].role_name);
        words << (word.isEmpty() ? QStringLiteral("view%1").arg(i + 1) : word);
    }
    QStringList paths;
    for (int i = 0; i < words.size(); ++i) {
        QString word = words[i];
        // The number is how often the word appears up to and including this view: front, front,
        // rear gives front_1, front_2, rear.
        if (words.count(words[i]) > 1)
            word += QStringLiteral("_%1").arg(words.mid(0, i + 1).count(words[i]));
        paths << output.dir().filePath(QStringLiteral("%1_%2.%3").arg(stem, word, suffix));
    }
    return paths;
}

} // namespace trevano
