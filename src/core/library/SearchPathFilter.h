#pragma once

#include "core/card/CardFile.h"
#include "core/card/CardLayoutRegistry.h"
#include "core/library/LibraryRecording.h"
#include "core/library/SearchCriteria.h"

#include <QHash>
#include <QList>
#include <QString>

namespace trevano {

// The search conditions the library's columns do not hold, read from each recording's
// stored path at search time: the camera layout whose names it carries, whether its camera
// calls it a parking recording, and how many views the layout rules join into it in its
// folder. A folder is listed once per search, however many of its recordings are asked
// about; only names are read, no file is opened.
class SearchPathFilter {
public:
    // What the layout rules read of one recording.
    struct Facts {
        QString layout; // the rule's short name; empty when no rule reads the name
        RecordingKind kind = RecordingKind::Normal;
        int view_count = 0; // 0: unknown (the folder cannot be listed, the file is gone)
    };

    explicit SearchPathFilter(const SearchCriteria& criteria,
                              const CardLayoutRegistry& registry = CardLayoutRegistry::standard());

    // Whether any condition needs the path: without one every row passes as it is.
    bool active() const;
    // The rows that meet the conditions, in their order.
    QList<LibraryRecording> apply(const QList<LibraryRecording>& recordings);
    bool matches(const LibraryRecording& recording);

    Facts factsOf(const LibraryRecording& recording);
    static bool viewCountMatches(SearchViewCount wanted, int view_count);

private:
    using FolderFacts = QHash<QString, Facts>; // by file name
    const FolderFacts& folderFacts(const QString& folder);
    bool kindMatches(const LibraryRecording& recording, const Facts& facts) const;

    SearchCriteria m_criteria;
    const CardLayoutRegistry& m_registry;
    QHash<QString, FolderFacts> m_folders;
};

} // namespace trevano
