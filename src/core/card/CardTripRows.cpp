#include "core/card/CardTripRows.h"

#include "core/card/CardFolderIndex.h"

#include <QHash>

#include <memory>

namespace trevano {

namespace {

struct RowTrip {
    QString key; // "folder, layout, trip number"; empty for a row of no trip
    QDateTime start_time;
};

std::vector<RowTrip> rowTrips(const std::vector<CardTripRow>& rows, const CardTripOptions& options) {
    QHash<QString, std::shared_ptr<const CardFolderIndex>> folders;
    std::vector<RowTrip> trips;
    trips.reserve(rows.size());
    for (const CardTripRow& row : rows) {
        auto index = folders.value(row.folder);
        if (!index) {
            index = std::make_shared<const CardFolderIndex>(
                CardFolderIndex::read(row.folder, CardFolderIndex::Lengths::Read, options));
            folders.insert(row.folder, index);
        }
        const CardRecording* recording = index->recordingOf(row.file_name);
        RowTrip trip;
        if (recording && recording->trip > 0)
            trip.key = row.folder + QLatin1Char('\n') + recording->layout + QLatin1Char('\n') +
                       QString::number(recording->trip);
        if (recording)
            trip.start_time = recording->start_time;
        trips.push_back(trip);
    }
    return trips;
}

} // namespace

std::vector<CardTripMembership> CardTripRows::trips(const std::vector<CardTripRow>& rows,
                                                    const CardTripOptions& options) {
    const std::vector<RowTrip> row_trips = rowTrips(rows, options);
    QHash<QString, int> rows_of_trip;
    for (const RowTrip& row : row_trips)
        if (!row.key.isEmpty())
            ++rows_of_trip[row.key];
    QHash<QString, int> numbers;
    std::vector<CardTripMembership> memberships;
    memberships.reserve(rows.size());
    for (const RowTrip& row : row_trips) {
        CardTripMembership membership;
        membership.start_time = row.start_time;
        if (!row.key.isEmpty() && rows_of_trip.value(row.key) > 1) {
            const auto found = numbers.constFind(row.key);
            membership.trip = found != numbers.constEnd() ? *found : int(numbers.size());
            if (found == numbers.constEnd())
                numbers.insert(row.key, membership.trip);
        }
        memberships.push_back(membership);
    }
    return memberships;
}

std::vector<CardTripRun> CardTripRows::runs(const std::vector<CardTripRow>& rows,
                                            const CardTripOptions& options) {
    const std::vector<RowTrip> row_trips = rowTrips(rows, options);
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const RowTrip& row : row_trips)
        keys.push_back(row.key);
    std::vector<CardTripRun> runs(rows.size());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t end = i + 1;
        if (!keys[i].isEmpty())
            while (end < rows.size() && keys[end] == keys[i])
                ++end;
        for (std::size_t j = i; j < end; ++j)
            runs[j] = CardTripRun{static_cast<int>(i), static_cast<int>(end - i)};
        i = end;
    }
    return runs;
}

} // namespace trevano
