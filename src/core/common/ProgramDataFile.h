#pragma once

#include <QString>

namespace trevano {

// Where a file the program comes with (the skin bundle) lies, found from the program's
// own folder so that a copy works wherever it is put: installed, in the data folder of
// its prefix (/usr/bin/trevano finds /usr/share/trevano/); in a build tree or a portable
// copy, beside the program.
class ProgramDataFile {
public:
    // data_folder_from_program: the installed data folder relative to the program's folder
    // ("../share/trevano"). The installed file when it exists, else the one beside the
    // program when that exists, else the installed path (which a message then names).
    static QString path(const QString& program_folder, const QString& data_folder_from_program,
                        const QString& file_name);
};

} // namespace trevano
