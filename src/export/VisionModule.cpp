/*
 * Finds the vision module's shared library, loads it and checks its function table. `functions`
 * loads only once, through a function-local static, so every later call gets the same table or the
 * same error. C++ makes that first initialization thread-safe. `load` stops at the first candidate
 * that is a regular file, whether or not it then loads.
 */
#include "export/VisionModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace trevano {

namespace {

struct Loaded {
    const VisionFunctions* functions = nullptr;
    QString error;
};

} // namespace

QStringList VisionModule::candidates(const QString& program_folder) {
    QStringList paths;
    // The environment variable comes first, so tests can point at a module built elsewhere.
    const QString named = qEnvironmentVariable("TREVANO_VISION_MODULE");
    if (!named.isEmpty())
        paths << named;
    const QDir folder(program_folder);
    // Next comes the program's own folder, then the folder reached from it by
    // TREVANO_MODULES_FROM_PROGRAM, with cleanPath removing the "..".
    paths << folder.filePath(QLatin1String(kFileName))
          << QDir::cleanPath(folder.filePath(QStringLiteral(TREVANO_MODULES_FROM_PROGRAM "/") +
                                             QLatin1String(kFileName)));
    return paths;
}

const VisionFunctions* VisionModule::load(const QStringList& paths, QString* error) {
    const auto fail = [error](const QString& message) -> const VisionFunctions* {
        if (error)
            *error = message;
        return nullptr;
    };
    for (const QString& path : paths) {
        // A path that does not exist is skipped, but a file that exists and fails to load ends the
        // search with an error. Later paths are not tried.
        if (!QFileInfo(path).isFile())
            continue;
        // Kept loaded until the program ends: its finders and functions are in use until then.
        QLibrary library(path);
        if (!library.load())
            return fail(QStringLiteral("%1: the vision module cannot be loaded (%2)").arg(path, library.errorString()));
        const auto entry = reinterpret_cast<VisionFunctions::Entry>(library.resolve(VisionFunctions::kEntryName));
        const VisionFunctions* functions = entry ? entry() : nullptr;
        if (!functions)
            return fail(QStringLiteral("%1: not the program's vision module").arg(path));
        // Both pointers are checked here, so callers can use the table without testing them.
        if (functions->version != VisionFunctions::kVersion || !functions->make_finder || !functions->blur_region)
            return fail(QStringLiteral("%1: the vision module of another version of the program").arg(path));
        if (error)
            error->clear();
        return functions;
    }
    return fail(QStringLiteral("the vision module (faces and plates) is missing: looked for %1")
                    .arg(paths.join(QStringLiteral(", "))));
}

const VisionFunctions* VisionModule::functions(QString* error) {
    static const Loaded loaded = [] {
        Loaded result;
        result.functions = load(candidates(QCoreApplication::applicationDirPath()), &result.error);
        return result;
    }();
    if (error)
        *error = loaded.error;
    return loaded.functions;
}

} // namespace trevano
