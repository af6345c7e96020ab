#include "app/ViewerCommandLine.h"

#include "gui/app/AboutBox.h"

namespace trevano {

namespace {

// The main window's keys, as the About box lists them.
QStringList keys() {
    QStringList lines;
    for (const AboutBox::Shortcut& shortcut : AboutBox::shortcuts()) {
        // F1 opens the box that lists them, as the section's first line says.
        if (qstrcmp(shortcut.keys, "F1") == 0)
            continue;
        lines << QStringLiteral("%1  %2")
                     .arg(QLatin1String(shortcut.keys), -20)
                     .arg(QLatin1String(shortcut.action));
    }
    return lines;
}

ProgramHelp makeHelp() {
    return {
        .program = "trevano",
        .summary = "viewer for dashboard-camera recordings with their G-sensor and GPS data",
        .forms = {"[FILE | FOLDER]", "--trip FILE", "--help | --version"},
        .description =
            "trevano plays the recordings of a car's dashboard camera: the front and rear views (and the "
            "further cameras of other makes) in step, with the G-sensor and GPS data shown in step with the "
            "picture: values, the car on a map with its track, and charts. It scans a memory card's folder "
            "for recordings, indexes them into a library that can be searched, prints and exports reports "
            "(Screen Print, Event Report, ECO Drive Report as PDF and .xlsx, Road Track as KML), cuts clips "
            "and edits the recorder's configuration file.\n\n"
            "A drive that the camera cut into several files plays as one trip, with one slider and one "
            "clock over the whole drive.\n\n"
            "Qt's own options (such as -platform or -style) are taken as well.",
        .operands =
            {
                {"FILE|FOLDER", ValueKind::FileOrFolder,
                 "An MP4 recording to play, opened as File Open opens it, or a folder (a memory card) to "
                 "scan for recordings, as the SEARCH page's Folder button does."},
            },
        .options =
            {
                {"--trip", "FILE", ValueKind::File,
                 "Play the whole trip that the recording FILE belongs to, as one recording."},
                {"--exit-when-shown", nullptr, ValueKind::None,
                 "Quit as soon as the window has been shown and painted (for measuring start-up)."},
                {"--help", nullptr, ValueKind::None, "Print what the viewer takes, then exit."},
                {"--version", nullptr, ValueKind::None, "Print the program's name and version, then exit."},
            },
        .sections =
            {
                {"KEYS", "In the main window (F1 or the \"?\" button lists them too):", &keys},
                {"FILES",
                 "~/.local/share/Trevano/blackbox.db and ~/.local/share/Trevano/trace.kml: the recording "
                 "library and the Road Track export ($XDG_DATA_HOME/Trevano/ when XDG_DATA_HOME is set; the "
                 "About box shows the exact paths).\n\n"
                 "~/.config/Trevano/: the viewer's preferences (the window's place, the last folders, the "
                 "speed unit, the map's tile source).\n\n"
                 "~/.cache/trevano/tiles/: map tiles downloaded from OpenStreetMap's servers, 256 MB at "
                 "most, shared with trevano-cli.\n\n"
                 "/usr/share/trevano/DovuzAdor.rcc: the window pictures, found from the program's own "
                 "folder (../share/trevano/, or beside the program in a build tree)."},
                {"ENVIRONMENT",
                 "XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME move the folders above.\n\n"
                 "TREVANO_STARTUP_MARKS=1 prints on standard error how long each step of start-up took."},
                {"SEE ALSO", "trevano-cli(1)"},
            },
    };
}

} // namespace

const ProgramHelp& ViewerCommandLine::help() {
    static const ProgramHelp help = makeHelp();
    return help;
}

} // namespace trevano
