#pragma once

#include "export/VisionFunctions.h"

#include <QString>
#include <QStringList>

namespace trevano {

// Loads the vision module on first use and keeps it until the program ends. It is looked
// for where TREVANO_VISION_MODULE names it (the tests, which are not beside the program),
// else beside the program (a build tree, a portable copy), else in the program's private
// library folder of its prefix (/usr/bin/trevano finds /usr/lib/<arch>/trevano/).
class VisionModule {
public:
    static constexpr const char* kFileName = "libtrevano-vision.so";

    // The module's table, loaded once for the whole program (any thread may ask); null when
    // it cannot be loaded, with *error naming the file and the reason.
    static const VisionFunctions* functions(QString* error);

    // The places looked in, in order, for a program in program_folder.
    static QStringList candidates(const QString& program_folder);
    // Loads the first of paths that exists; null with *error when none does or the one
    // found is not the module of this program.
    static const VisionFunctions* load(const QStringList& paths, QString* error);
};

} // namespace trevano
