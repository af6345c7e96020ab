#include "core/card/CardTripRows.h"

#include "core/card/CardFolderIndex.h"

#include <QHash>

#include <memory>

namespace trevano {

std::vector<CardTripRun> CardTripRows::runs(const std::vector<CardTripRow>& rows,
                                            const CardTripOptions& options) {
    QHash<QString, std::shared_ptr<const CardFolderIndex>> folders;
    // A row's trip as "folder, layout, trip number"; empty for a row of no trip.
    std::vector<QString> keys;
    keys.reserve(rows.size());
    for (const CardTripRow& row : rows) {
        auto index = folders.value(row.folder);
        if (!index) {
            index = std::make_shared<const CardFolderIndex>(
                CardFolderIndex::read(row.folder, CardFolderIndex::Lengths::Read, options));
            folders.insert(row.folder, index);
        }
        const CardRecording* recording = index->recordingOf(row.file_name);
        keys.push_back(recording && recording->trip > 0
                           ? row.folder + QLatin1Char('\n') + recording->layout + QLatin1Char('\n') +
                                 QString::number(recording->trip)
                           : QString());
    }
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
