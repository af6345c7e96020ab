#include "core/card/CardTripScanner.h"

#include "core/card/CardMovieDuration.h"
#include "core/card/CardScanner.h"

#include <QDir>

#include <algorithm>

namespace trevano {

CardTripScanner::CardTripScanner(const CardLayoutRegistry& registry)
    : m_registry(registry) {}

CardRecordingList CardTripScanner::scan(const QString& folder, const CardTripOptions& options) const {
    CardRecordingList list;
    CardScanResult scan = CardScanner(m_registry).scan(folder);
    if (!scan.error.isEmpty()) {
        list.error = scan.error;
        return list;
    }
    list.recordings = CardRecording::group(std::move(scan.files));
    list.skipped = std::move(scan.skipped);
    for (CardSideFile& side : CardRecording::attach(list.recordings, std::move(scan.side_files)))
        list.skipped.push_back({side.relative_path, CardScanner::kOrphanSideFile});
    std::sort(
        list.skipped.begin(), list.skipped.end(),
        [](const CardSkippedFile& a, const CardSkippedFile& b) { return a.relative_path < b.relative_path; });
    const QDir card(folder);
    list.trip_count = CardTrip::assign(list.recordings, options, [&card](const QString& relative_path) {
        return CardMovieDuration::read(card.filePath(relative_path));
    });
    return list;
}

} // namespace trevano
