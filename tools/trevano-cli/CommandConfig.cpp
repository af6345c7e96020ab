#include "Commands.h"

#include "core/settings/SetupFieldEditor.h"
#include "core/settings/SetupInfoDescription.h"
#include "core/settings/SetupInfoFile.h"
#include "core/settings/SetupRules.h"

#include <QTextStream>

#include <cstdio>

namespace trevano::cli {

namespace {

void printConfigUsage(QTextStream& out) {
    out << "usage: trevano-cli config show FILE\n"
           "       trevano-cli config set FILE KEY=VALUE...\n\n"
           "show prints every field of a recorder configuration file as name=raw (meaning).\n"
           "set changes fields in the user's terms and writes the record back (the rest of a\n"
           "longer file is kept; like every save it also stores the magic \"QORA\" and\n"
           "fixed_value 50). If any value is out of range nothing is written. Keys:\n";
    for (const auto& line : SetupFieldEditor::keyHelp())
        out << "  " << line << "\n";
}

int show(const QString& path) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto loaded = SetupInfoFile::load(path);
    if (!loaded.info) {
        err << "trevano-cli config: " << loaded.error << "\n";
        return 1;
    }
    for (const auto& line : SetupInfoDescription::lines(*loaded.info))
        out << line << "\n";
    return 0;
}

int set(const QString& path, const QStringList& assignments) {
    QTextStream err(stderr);
    const auto loaded = SetupInfoFile::load(path);
    if (!loaded.info) {
        err << "trevano-cli config: " << loaded.error << "\n";
        return 1;
    }
    SetupInfo info = *loaded.info;
    const QString error = SetupFieldEditor::applyAll(info, assignments);
    if (!error.isEmpty()) {
        err << "trevano-cli config: " << error << "; nothing was written\n";
        return 1;
    }
    setup::storeSaveMarkers(info);
    const auto saved = SetupInfoFile::save(path, info);
    if (!saved.saved) {
        err << "trevano-cli config: " << saved.error << "\n";
        return 1;
    }
    return 0;
}

} // namespace

int runConfig(const QStringList& arguments) {
    // "config --help" is answered from the command table (main.cpp).
    const QString action = arguments.value(0);
    if (action == QLatin1String("show") && arguments.size() == 2)
        return show(arguments.at(1));
    if (action == QLatin1String("set") && arguments.size() >= 3)
        return set(arguments.at(1), arguments.mid(2));
    QTextStream err(stderr);
    printConfigUsage(err);
    return 2;
}

} // namespace trevano::cli
