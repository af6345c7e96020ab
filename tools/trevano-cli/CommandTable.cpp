#include "Commands.h"

#include "core/card/CardLayoutRegistry.h"
#include "core/library/LibraryLocation.h"
#include "core/places/NamedPlaceStore.h"
#include "core/settings/SetupFieldEditor.h"
#include "help/HelpText.h"

namespace trevano::cli {

// The commands; each lives in its own Command*.cpp file.
int runMkdemo(const QStringList& arguments);
int runSensors(const QStringList& arguments);
int runProbe(const QStringList& arguments);
int runTelemetry(const QStringList& arguments);
int runIndex(const QStringList& arguments);
int runSearch(const QStringList& arguments);
int runKml(const QStringList& arguments);
int runGpx(const QStringList& arguments);
int runConfig(const QStringList& arguments);
int runEco(const QStringList& arguments);
int runMap(const QStringList& arguments);
int runScan(const QStringList& arguments);
int runExport(const QStringList& arguments);
int runEvents(const QStringList& arguments);
int runPlaces(const QStringList& arguments);
int runRoles(const QStringList& arguments);
int runVehicles(const QStringList& arguments);
int runCheckLibrary(const QStringList& arguments);

namespace {

// The commands take the library path explicitly; this is where the viewer keeps its own.
QStringList viewerLibrary() {
    return {
        QStringLiteral("the viewer's library: %1").arg(LibraryLocation::databasePath()),
        QStringLiteral("the viewer's Road Track export: %1").arg(LibraryLocation::tracePath()),
        QStringLiteral("the named places (places): %1").arg(NamedPlaceStore::defaultPath()),
        QStringLiteral("(index writes blackbox.db in the current folder unless --db PATH is given)"),
        QStringLiteral(
            "a library on a PostgreSQL + PostGIS server: --db postgresql://[user@]host[:port]/dbname "
            "(the password comes from ~/.pgpass, a service file or PGPASSWORD, never from the URL)"),
    };
}

QStringList layoutNames() {
    return CardLayoutRegistry::standard().names();
}

// The track exports of the library and of one trip of a card share their forms.
CommandHelp trackExport(const char* name, const char* summary, const char* details, CommandFunction run) {
    return {
        .name = name,
        .forms = {"--db PATH|URL [--vehicle NAME]... -o FILE", "--trip N [--gap-s S] CARDFOLDER FILE"},
        .summary = summary,
        .operands = {{"CARDFOLDER", ValueKind::Folder}, {"FILE", ValueKind::File}},
        .options =
            {
                {"--db", "PATH|URL", ValueKind::File,
                 "The library whose tracks are written: a file, or a server's postgresql:// address."},
                {"--vehicle", "NAME", ValueKind::Text,
                 "Only this vehicle's recordings (repeatable: any of the vehicles named)."},
                {"-o", "FILE", ValueKind::File, "The file to write."},
                {"--trip", "N", ValueKind::Text,
                 "Write trip N of the card in CARDFOLDER instead, numbered as scan numbers them, into FILE."},
                {"--gap-s", "S", ValueKind::Text,
                 "Recordings join into one trip when the next starts at most S seconds after the end of "
                 "the one before (default 10)."},
            },
        .run = run,
        .details = details,
    };
}

ProgramHelp makeHelp() {
    ProgramHelp help{
        .program = "trevano-cli",
        .summary = "dashboard-camera recordings, their library and reports from the command line",
        .forms = {"COMMAND [ARGUMENTS]", "COMMAND --help", "--help | --version"},
        .description =
            "trevano-cli runs the viewer's own code without windows, for scripts and fleets: it writes demo "
            "recordings, reads the sensor and GPS data of any camera's recordings, scans memory cards, "
            "builds and searches the recording library, writes tracks, reports and maps, cuts clips and "
            "edits the recorder's configuration file.\n\n"
            "Every command prints its results on standard output and its messages on standard error. "
            "Paths are taken as given; the commands that work on a library take its path with --db.",
        .options =
            {
                {"--help", nullptr, ValueKind::None,
                 "Print the commands with their options and where the viewer keeps its library, then "
                 "exit. COMMAND --help prints one command's options with what each does."},
                {"--version", nullptr, ValueKind::None, "Print the program's name and version, then exit."},
            },
        .sections =
            {
                {"FILES",
                 "The viewer keeps its library and its Road Track export in the user's data folder:\n\n"
                 "  ~/.local/share/Trevano/blackbox.db\n"
                 "  ~/.local/share/Trevano/trace.kml\n\n"
                 "($XDG_DATA_HOME/Trevano when XDG_DATA_HOME is set; trevano-cli --help prints the exact "
                 "paths). The commands take the library path explicitly: pass that path to work on the "
                 "viewer's library.\n\n"
                 "Map tiles downloaded by the viewer or by map --fetch are kept in ~/.cache/trevano/tiles/ "
                 "($XDG_CACHE_HOME/trevano/tiles/), shared by both programs."},
                {"ENVIRONMENT",
                 "XDG_DATA_HOME and XDG_CACHE_HOME move the folders above.\n\n"
                 "QT_QPA_PLATFORM: eco, map and export --overlay draw with Qt; they use the off-screen "
                 "platform unless this names another, so they need no display."},
                {"EXIT STATUS",
                 "0 when the command did what was asked, 1 when it failed (a file that cannot be read or "
                 "written, a library that cannot be opened), 2 when the arguments do not make a command."},
                {"SEE ALSO", "trevano(1), exiftool(1)"},
            },
        .more = &viewerLibrary,
    };
    help.commands = {
        {
            .name = "mkdemo",
            .forms = {"DIR"},
            .summary = "Write demo recordings into DIR: the recorder's front and rear files with G-sensor "
                       "and GPS data, named as the recorder names them. Prints each file written.",
            .operands = {{"DIR", ValueKind::Folder}},
            .options =
                {
                    {"--count", "N", ValueKind::Text, "How many recordings to write, 1 to 3600 (default 8)."},
                    {"--seconds", "S", ValueKind::Text,
                     "The length of each recording in seconds, 1 to 3600 (default 30 to 60, varying)."},
                    {"--single-file", nullptr, ValueKind::None,
                     "Write each recording as one file holding both views rather than a front and a rear "
                     "file."},
                    {"--one-drive", nullptr, ValueKind::None,
                     "Write the files of one drive: the recordings back to back in one town, as a camera "
                     "cuts a drive into files."},
                    {"--front", "WxH", ValueKind::Text,
                     "The front view's picture size, even numbers from 16 to 4096 (such as 1920x1080)."},
                    {"--rear", "WxH", ValueKind::Text, "The rear view's picture size."},
                    {"--noise", "0-64", ValueKind::Text,
                     "Picture noise, 0 (smooth, the default) to 64: noisy pictures decode more like a "
                     "camera's."},
                },
            .run = &runMkdemo,
        },
        {
            .name = "index",
            .forms = {"DIR"},
            .summary = "Build the library from every recording in DIR, found as the viewer's folder choice "
                       "finds them, as MakeDB does with every row checked. A file is rebuilt; a server's "
                       "library is added to, under the vehicle, and nothing else in it changes.",
            .operands = {{"DIR", ValueKind::Folder}},
            .options =
                {
                    {"--db", "PATH|URL", ValueKind::File,
                     "The library to build (default blackbox.db in the current folder), or a server's "
                     "postgresql://[user@]host[:port]/dbname."},
                    {"--vehicle", "NAME", ValueKind::Text,
                     "The vehicle whose card DIR is (required for a server)."},
                    {"--path-map", "LIBRARY_PREFIX=LOCAL_PREFIX", ValueKind::Text,
                     "Store this computer's LOCAL_PREFIX paths as the library's LIBRARY_PREFIX (repeatable; "
                     "the longest prefix wins)."},
                },
            .run = &runIndex,
            .details = "On a server each recording is added in one transaction: an index stopped at any "
                       "point leaves every recording whole or absent, and running it again completes the "
                       "card. A recording already there (same vehicle, path, size and start) is not added "
                       "again. Each recording's driving events are found with the thresholds set in the "
                       "viewer (Event detection; the defaults of trevano-cli events otherwise) and kept with "
                       "it for search --event.",
        },
        {
            .name = "search",
            .forms = {"--db PATH|URL"},
            .summary = "Print the name of every recording of the library that matches, one a line, in the "
                       "order the library gives them (a server: vehicle, tab, path, tab, start in UTC). "
                       "Without criteria every recording matches.",
            .options =
                {
                    {"--db", "PATH|URL", ValueKind::File,
                     "The library to search: a file, or a server's postgresql:// address."},
                    {"--kinds", "normal,event,manual,parking", ValueKind::ChoiceList,
                     "Recordings of these kinds only.", "normal event manual parking"},
                    {"--from", "T", ValueKind::Text,
                     "Recordings from this day on (YYYY-MM-DD), or from this GPS time on "
                     "(YYYY-MM-DDTHH:MM[:SS], UTC with a Z, else this computer's time)."},
                    {"--to", "T", ValueKind::Text, "Recordings up to this day or GPS time."},
                    {"--vehicle", "NAME", ValueKind::Text,
                     "This vehicle's recordings (repeatable: any of the vehicles named)."},
                    {"--near", "LAT,LON", ValueKind::Text,
                     "Recordings with a valid fix within --radius-m metres of this place."},
                    {"--radius-m", "R", ValueKind::Text, "The radius of --near in metres."},
                    {"--bbox", "SOUTH,WEST,NORTH,EAST", ValueKind::Text,
                     "Recordings with a valid fix inside this box of latitudes and longitudes."},
                    {"--path-map", "LIBRARY_PREFIX=LOCAL_PREFIX", ValueKind::Text,
                     "Print the library's LIBRARY_PREFIX paths as this computer's LOCAL_PREFIX "
                     "(repeatable)."},
                    {"--g", "X,Y,Z", ValueKind::Text,
                     "Recordings with a G-sensor sample above all three lower bounds at once, in g (X "
                     "sideways, Y forward, Z up): -2,-2,1.1 finds a jolt, as -2 lets any X and Y through."},
                    {"--speed", "S", ValueKind::Text, "Recordings with a GPS speed above S miles per hour."},
                    {"--layout", "NAME", ValueKind::Choice,
                     "Recordings of one make's card layout, read from the recording's path and folder.",
                     nullptr, &layoutNames},
                    {"--views", "1|2|3|4+", ValueKind::Choice, "Recordings with this many views.",
                     "1 2 3 4+"},
                    {"--event", "KIND[:MIN][,KIND[:MIN]]...", ValueKind::Text,
                     "Recordings holding a driving event of one of these kinds (harsh-braking, "
                     "harsh-acceleration, sharp-turn-left, sharp-turn-right, jolt, speeding, stop, gps-lost) "
                     "as the library's build found them, at least MIN strong where given (g; seconds for "
                     "stop and gps-lost; km/h for speeding, or mph after the number): "
                     "harsh-braking:0.45,jolt. Each line then ends with a tab and the recording's events by "
                     "kind (harsh-braking=2,jolt=1)."},
                    {"--starts-or-ends-at", "PLACE", ValueKind::Text,
                     "Recordings whose first or last valid fix lies in this named place (trevano-cli "
                     "places)."},
                    {"--not-parked-at", "PLACE", ValueKind::Text,
                     "Leave out recordings that start and end in this named place, such as a car parked at "
                     "home (repeatable)."},
                },
            .run = &runSearch,
        },
        trackExport("kml",
                    "Write the GPS tracks of the library as a KML document (the viewer's Road Track "
                    "export), or one trip of a card as one line.",
                    nullptr, &runKml),
        trackExport("gpx",
                    "Write the GPS tracks of the library as GPX 1.1, one track per recording, or one trip of "
                    "a card as one track with a segment per recording and each point's time.",
                    nullptr, &runGpx),
        {
            .name = "sensors",
            .forms = {"FILE"},
            .summary = "Print the sensor samples of a recorder's file as CSV: G-sensor samples and GPS "
                       "sentences as its data track holds them.",
            .operands = {{"FILE", ValueKind::File}},
            .options =
                {
                    {"--single-file", nullptr, ValueKind::None,
                     "The file holds both views of its recording (the recorder's one-file mode)."},
                    {"--timeline", nullptr, ValueKind::None,
                     "Print the GPS timeline instead: the GPS sample shown at each second."},
                },
            .run = &runSensors,
        },
        {
            .name = "probe",
            .forms = {"FILE"},
            .summary = "Print key=value facts about a recording: its tracks, its data track and which "
                       "telemetry reader reads it (telemetry_format=).",
            .operands = {{"FILE", ValueKind::File}},
            .options =
                {
                    {"--single-file", nullptr, ValueKind::None,
                     "The file holds both views of its recording (the recorder's one-file mode)."},
                },
            .run = &runProbe,
        },
        {
            .name = "telemetry",
            .forms = {"FILE"},
            .summary = "Print the GPS fixes and acceleration samples of any camera's recording as CSV, after "
                       "the name of the reader that read them, and a car's own signals (speed, pedal, "
                       "steering, brake, blinkers, gear, Autopilot) as a third section where the clip "
                       "carries them.",
            .operands = {{"FILE", ValueKind::File}},
            .options =
                {
                    {"--gpx", nullptr, ValueKind::None, "Print the fixes as a GPX document instead."},
                    {"--shift-ms", "N", ValueKind::Text,
                     "Move every fix and sample N ms later in the recording (earlier when N is "
                     "negative; up to 600000 either way), as the viewer's data shift does; what falls "
                     "before the start is left out."},
                },
            .run = &runTelemetry,
            .details = "Files of cameras no reader of the program knows are read through ExifTool "
                       "(exiftool -ee) when it is installed, with a 20 s limit.",
        },
        {
            .name = "scan",
            .forms = {"FOLDER"},
            .summary = "List the recordings on a camera's card, whichever make wrote it: one line per "
                       "recording (start, make, kind, trip, then role=path per view), then every file not "
                       "taken with the reason.",
            .operands = {{"FOLDER", ValueKind::Folder}},
            .options =
                {
                    {"--json", nullptr, ValueKind::None, "Print the same as one JSON document."},
                    {"--gap-s", "S", ValueKind::Text,
                     "Recordings join into one trip when the next starts at most S seconds after the end of "
                     "the one before (default 10)."},
                },
            .run = &runScan,
        },
        {
            .name = "export",
            .forms = {"FILE|FOLDER --from T --to T -o OUT"},
            .summary = "Cut a clip of a recording (every view of it), or of a folder's trip, from T to T "
                       "(seconds such as 12.5, or HH:MM:SS.mmm).",
            .operands = {{"FILE|FOLDER", ValueKind::FileOrFolder}},
            .options =
                {
                    {"--from", "T", ValueKind::Text, "Where the clip starts."},
                    {"--to", "T", ValueKind::Text, "Where the clip ends."},
                    {"-o", "OUT", ValueKind::File,
                     "The clip's file; each view of a clip of separate views gets its name with _front, "
                     "_rear, ... added."},
                    {"--output", "OUT", ValueKind::File, "The same as -o."},
                    {"--layout", "each|side|pip", ValueKind::Choice,
                     "Each view in a file of its own (the default of a fast clip), side by side (the "
                     "default of an exact clip) or picture in picture.",
                     "each side pip"},
                    {"--exact", nullptr, ValueKind::None,
                     "Cut to the frame and encode again; without it the streams are copied from the "
                     "keyframe at or before the start."},
                    {"--overlay", nullptr, ValueKind::None,
                     "Draw the date and time, speed, position, G-sensor readings and a small map of the "
                     "track over the picture (needs --exact)."},
                    {"--blur", "faces,plates", ValueKind::ChoiceList,
                     "Blur faces, number plates or both (needs --exact). Detection can miss: look at a "
                     "blurred clip before you share it.",
                     "faces plates"},
                    {"--no-sound", nullptr, ValueKind::None, "Leave the sound out."},
                    {"--trip", "N", ValueKind::Text,
                     "FOLDER is a card: cut trip N, numbered as scan numbers them."},
                    {"--shift-ms", "N", ValueKind::Text,
                     "Move the clip's telemetry N ms later against the picture (earlier when N is "
                     "negative; up to 600000 either way) instead of the shift kept for the recording."},
                    {"--db", "PATH|URL", ValueKind::File,
                     "The library whose kept shifts apply (the viewer's library unless given)."},
                },
            .run = &runExport,
            .details = "The clip's telemetry goes into the front file's data track and beside it as a .gpx "
                       "and a .csv file, moved by the data shift the viewer kept for the recording (or the "
                       "trip's first file): in the library when it holds the file, else in the viewer's "
                       "preferences. Nothing is left behind by a failure or an interruption. Blurring "
                       "uses OpenCV's cascades from the opencv-data package.",
        },
        {
            .name = "eco",
            .forms = {"--db PATH|URL"},
            .summary = "Print the ECO Drive Report's figures of the library; with --xlsx and --pdf, write "
                       "the report as a workbook and as a PDF page too.",
            .options =
                {
                    {"--db", "PATH|URL", ValueKind::File,
                     "The library to report on: a file, or a server's postgresql:// address."},
                    {"--vehicle", "NAME", ValueKind::Text, "Only this vehicle's recordings (repeatable)."},
                    {"--thresholds", "X,Y,Z", ValueKind::Text,
                     "The G-sensor thresholds per axis, 0.1 to 2.0 g (default 0.5,0.5,0.5)."},
                    {"--plate", "T", ValueKind::Text, "The vehicle's number plate on the report."},
                    {"--driver", "T", ValueKind::Text, "The driver's name on the report."},
                    {"--remark", "T", ValueKind::Text, "A remark on the report."},
                    {"--xlsx", "FILE", ValueKind::File, "Write the report as an .xlsx workbook."},
                    {"--pdf", "FILE", ValueKind::File, "Write the report page as PDF."},
                },
            .run = &runEco,
        },
        {
            .name = "events",
            .forms = {"FILE|FOLDER"},
            .summary =
                "List the driving events of a recording, or of a folder's trip, as CSV "
                "kind,start_ms,end_ms,peak,unit,latitude,longitude (nothing when there are none): "
                "harsh-braking, harsh-acceleration, sharp-turn-left, sharp-turn-right, jolt, speeding, "
                "stop, gps-lost.",
            .operands = {{"FILE|FOLDER", ValueKind::FileOrFolder}},
            .options =
                {
                    {"--trip", "N", ValueKind::Text,
                     "FOLDER is a card: trip N, numbered as scan numbers them (default 1)."},
                    {"--json", nullptr, ValueKind::None, "Print the events as a JSON array instead."},
                    {"--shift-ms", "N", ValueKind::Text,
                     "Find the events on the telemetry moved N ms later against the picture (earlier when N "
                     "is negative; up to 600000 either way), as the viewer's data shift moves it."},
                    {"--speed-limit", "N[mph]", ValueKind::Text,
                     "Report speeding above N km/h (or mph with the suffix); without it no speeding is "
                     "reported."},
                },
            .run = &runEvents,
        },
        {
            .name = "places",
            .forms = {"list", "add NAME LAT,LON RADIUS_M", "remove NAME"},
            .summary = "List, add or remove the named places (Home, Work...) recordings start and end at.",
            .operands = {{"list|add|remove", ValueKind::Choice, "", "list add remove"},
                         {"NAME", ValueKind::Text}},
            .run = &runPlaces,
        },
        {
            .name = "vehicles",
            .forms = {"--db PATH|URL"},
            .summary = "List the vehicles the library holds recordings of, one a line.",
            .options = {{"--db", "PATH|URL", ValueKind::File, "The library."}},
            .run = &runVehicles,
        },
        {
            .name = "check-library",
            .forms = {"--db PATH|URL"},
            .summary = "Say whether the library can be used: the server, the database, the password, "
                       "PostGIS and this connection's rights, in words.",
            .options = {{"--db", "PATH|URL", ValueKind::File, "The library to check."}},
            .run = &runCheckLibrary,
        },
        {
            .name = "roles",
            .forms = {"--db URL"},
            .summary = "Make a server library's tables where missing and its roles trevano_ingest and "
                       "trevano_viewer, and make the named roles members (run as the library's owner).",
            .options =
                {
                    {"--db", "URL", ValueKind::Text, "The server's library."},
                    {"--ingest", "ROLE", ValueKind::Text, "A role that may add recordings (repeatable)."},
                    {"--viewer", "ROLE", ValueKind::Text, "A role that may only search (repeatable)."},
                },
            .run = &runRoles,
        },
        {
            .name = "map",
            .forms = {"FILE -o PNG"},
            .summary = "Draw a recording's GPS track on map tiles into a PNG picture.",
            .operands = {{"FILE", ValueKind::File}},
            .options =
                {
                    {"-o", "PNG", ValueKind::File, "The picture to write."},
                    {"--size", "WxH", ValueKind::Text, "The picture's size in pixels (default 800x600)."},
                    {"--zoom", "Z", ValueKind::Text,
                     "The map's zoom level (default: the largest that shows the whole track)."},
                    {"--mbtiles", "FILE", ValueKind::File, "Take the tiles from an MBTiles file."},
                    {"--tile-url", "TEMPLATE", ValueKind::Text,
                     "Another tile server, as an https, http or file address with {z}, {x} and {y}."},
                    {"--fetch", nullptr, ValueKind::None,
                     "Download missing tiles (30 s at most); without it no network is used."},
                },
            .run = &runMap,
            .details = "Tiles come from the MBTiles file or from the tile cache the viewer shares. Without "
                       "tiles the track is drawn on a plain background and the command says so.",
        },
        {
            .name = "config",
            .forms = {"show FILE", "set FILE KEY=VALUE..."},
            .summary = "Show or change a recorder configuration file (user_setup.cfg).",
            .operands = {{"show|set", ValueKind::Choice, "", "show set"},
                         {"FILE", ValueKind::File},
                         {"KEY=VALUE", ValueKind::Text}},
            .run = &runConfig,
            .details =
                "show prints every field as name=raw (meaning). set changes fields in the user's terms "
                "and writes the record back; the rest of a longer file is kept, and like every save it "
                "also stores the magic \"QORA\" and fixed_value 50. If any value is out of range "
                "nothing is written. The keys:",
            .more = &SetupFieldEditor::keyHelp,
        },
    };
    return help;
}

} // namespace

const ProgramHelp& programHelp() {
    static const ProgramHelp help = makeHelp();
    return help;
}

const CommandHelp* findCommand(const QString& name) {
    for (const CommandHelp& command : programHelp().commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

QString commandUsage(const QString& name) {
    const CommandHelp* command = findCommand(name);
    return command ? HelpText::usageLines(*command).join(QStringLiteral("\n       trevano-cli ")) : QString();
}

} // namespace trevano::cli
