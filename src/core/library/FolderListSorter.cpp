#include "core/library/FolderListSorter.h"

#include "core/library/FolderScanner.h"

#include <utility>
#include <vector>

namespace trevano {

namespace {

struct SortEntry {
    QByteArray kind;
    QByteArray key;
    RecordingFileRecord record;
};

// The order of time: the recorder's names write theirs after the kind word ("_yyMMdd_HHmmss");
// another make's row carries the start its name writes (or, for names without one, the
// file's time), put in the recorder's digits so both kinds of rows interleave by time.
QByteArray timeKey(const RecordingFileRecord& record) {
    if (!FolderScanner::otherMakeFile(record.path, record.name))
        return RecordingName::chronologicalKey(record.name);
    return (record.time.toString(QStringLiteral("_yyMMdd_HHmmss_")) + record.name).toUtf8();
}

// The list's own exchange sort: for every i and every j, exchange when entry i comes
// before entry j in the wanted order. It orders the whole list; entries that compare
// equal end where this exchange pattern leaves them, which users have come to expect.
// Keys are computed once per entry, as the pattern compares n * n times.
template <typename ComesBefore> void exchangeSort(FolderList& list, ComesBefore comes_before) {
    std::vector<SortEntry> entries;
    entries.reserve(list.size());
    for (auto& record : list)
        entries.push_back(
            {RecordingName::listKindText(record.kind).toLatin1(), timeKey(record), std::move(record)});
    const std::size_t count = entries.size();
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t j = 0; j < count; ++j)
            if (comes_before(entries[i], entries[j]))
                std::swap(entries[i], entries[j]);
    for (std::size_t i = 0; i < count; ++i)
        list[qsizetype(i)] = std::move(entries[i].record);
}

} // namespace

void FolderListSorter::sortByTime(FolderList& list) {
    time_descending_ = !time_descending_;
    const bool descending = time_descending_;
    exchangeSort(list, [descending](const SortEntry& a, const SortEntry& b) {
        return descending ? a.key > b.key : a.key < b.key;
    });
}

void FolderListSorter::sortByKind(FolderList& list) {
    kind_ascending_ = !kind_ascending_;
    const bool ascending = kind_ascending_;
    exchangeSort(list, [ascending](const SortEntry& a, const SortEntry& b) {
        if (a.kind != b.kind)
            return ascending ? a.kind < b.kind : a.kind > b.kind;
        return a.key < b.key;
    });
}

} // namespace trevano
