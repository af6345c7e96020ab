#include "Commands.h"

#include "core/common/DisplayName.h"
#include "core/places/NamedPlaceStore.h"

#include <QRegularExpression>
#include <QTextStream>

namespace trevano::cli {

namespace {

int usageError(const QString& message) {
    QTextStream(stderr) << "trevano-cli places: " << message << "\n"
                        << "usage: trevano-cli " << commandUsage(QStringLiteral("places")) << "\n";
    return 2;
}

// A CSV field: quoted when it holds a comma or a quote (doubled), as RFC 4180 writes it.
QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

int list(const NamedPlaceStore& store) {
    const NamedPlacesLoad loaded = store.load();
    if (!loaded.ok()) {
        QTextStream(stderr) << "trevano-cli places: " << DisplayName::singleLine(loaded.error) << "\n";
        return 1;
    }
    if (loaded.places.empty())
        return 0;
    QTextStream out(stdout);
    out << "name,latitude,longitude,radius_m\n";
    // Names are the user's text: whatever they hold is printed so it stays one visible line.
    for (const NamedPlace& place : loaded.places.places())
        out << csvField(DisplayName::singleLine(place.name)) << ',' << number(place.latitude_deg, 7) << ','
            << number(place.longitude_deg, 7) << ',' << number(place.radius_m, 1) << "\n";
    return 0;
}

int add(const NamedPlaceStore& store, const QStringList& arguments) {
    if (arguments.size() != 3)
        return usageError(QStringLiteral("add takes a name, a centre LAT,LON and a radius in metres"));
    static const QRegularExpression kCentre(
        QStringLiteral("^\\s*([-+]?[0-9.]+)\\s*,\\s*([-+]?[0-9.]+)\\s*$"));
    const QRegularExpressionMatch centre = kCentre.match(arguments.at(1));
    bool lat_ok = false;
    bool lon_ok = false;
    bool radius_ok = false;
    NamedPlace place;
    place.name = arguments.at(0);
    if (centre.hasMatch()) {
        place.latitude_deg = centre.captured(1).toDouble(&lat_ok);
        place.longitude_deg = centre.captured(2).toDouble(&lon_ok);
    }
    if (!lat_ok || !lon_ok)
        return usageError(QStringLiteral("the centre is two numbers in degrees, LAT,LON (52.2297,21.0122)"));
    place.radius_m = arguments.at(2).trimmed().toDouble(&radius_ok);
    if (!radius_ok)
        return usageError(QStringLiteral("the radius is a number of metres"));
    if (const QString problem = NamedPlaces::problemWith(place); !problem.isEmpty())
        return usageError(problem);
    if (const QString failure = store.add(place); !failure.isEmpty()) {
        QTextStream(stderr) << "trevano-cli places: " << DisplayName::singleLine(failure) << "\n";
        return 1;
    }
    QTextStream(stdout) << "added " << DisplayName::singleLine(place.name.trimmed()) << "\n";
    return 0;
}

int remove(const NamedPlaceStore& store, const QStringList& arguments) {
    if (arguments.size() != 1)
        return usageError(QStringLiteral("remove takes the name of one place"));
    if (const QString failure = store.remove(arguments.at(0)); !failure.isEmpty()) {
        QTextStream(stderr) << "trevano-cli places: " << DisplayName::singleLine(failure) << "\n";
        return 1;
    }
    QTextStream(stdout) << "removed " << DisplayName::singleLine(arguments.at(0).trimmed()) << "\n";
    return 0;
}

} // namespace

// places list | places add NAME LAT,LON RADIUS_M | places remove NAME: the named places the
// viewer and the command line share. Every word after the action is the user's text, so
// nothing there is read as an option: a name may begin with "--".
int runPlaces(const QStringList& arguments) {
    if (arguments.isEmpty())
        return usageError(QStringLiteral("say list, add or remove"));
    const NamedPlaceStore store;
    const QString& action = arguments.first();
    const QStringList rest = arguments.mid(1);
    if (action == QLatin1String("list")) {
        if (!rest.isEmpty())
            return usageError(QStringLiteral("list takes no arguments"));
        return list(store);
    }
    if (action == QLatin1String("add"))
        return add(store, rest);
    if (action == QLatin1String("remove"))
        return remove(store, rest);
    return usageError(QStringLiteral("unknown action '%1'").arg(DisplayName::singleLine(action)));
}

} // namespace trevano::cli
