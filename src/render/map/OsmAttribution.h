#pragma once

#include <QString>

namespace trevano {

// The credit OpenStreetMap's licence asks for wherever its tiles are shown.
struct OsmAttribution {
    static QString text() { return QStringLiteral("© OpenStreetMap contributors"); }
};

} // namespace trevano
