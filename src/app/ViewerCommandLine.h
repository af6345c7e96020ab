#pragma once

#ifndef TREVANO_APP_WIRING
#error "src/app is the program's wiring: link trevano_app; src/gui must not include it"
#endif

#include "help/ProgramHelp.h"

namespace trevano {

// What the viewer takes on its command line: its --help, its manual page and its
// completion are drawn from this table (main.cpp reads the arguments it describes).
class ViewerCommandLine {
public:
    static const ProgramHelp& help();
};

} // namespace trevano
