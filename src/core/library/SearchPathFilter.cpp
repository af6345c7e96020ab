#include "core/library/SearchPathFilter.h"

#include "core/card/CardFolderIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace trevano {

namespace {

QString folderPrefix(const QString& folder) {
    QString prefix = QDir::fromNativeSeparators(folder);
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    return prefix;
}

// The cameras a recording shows: the chapters of a split recording are one camera's.
int viewsOf(const CardRecording& recording) {
    QSet<int> roles;
    for (const CardView& view : recording.views)
        roles.insert(int(view.role));
    return int(roles.size());
}

} // namespace

SearchPathFilter::SearchPathFilter(const SearchCriteria& criteria, const CardLayoutRegistry& registry)
    : m_criteria(criteria)
    , m_registry(registry) {}

bool SearchPathFilter::active() const {
    // "Const" is every evttype 0 recording, a camera's parking loop among them; only Parking
    // chosen without it narrows evttype 0 to the parking recordings.
    const bool parts_evttype_0 =
        m_criteria.kind_filter && !m_criteria.all_kinds && m_criteria.parking && !m_criteria.normal;
    return parts_evttype_0 || !m_criteria.layout.isEmpty() || m_criteria.views != SearchViewCount::Any;
}

QList<LibraryRecording> SearchPathFilter::apply(const QList<LibraryRecording>& recordings) {
    if (!active())
        return recordings;
    QList<LibraryRecording> kept;
    for (const LibraryRecording& recording : recordings)
        if (matches(recording))
            kept.append(recording);
    return kept;
}

bool SearchPathFilter::matches(const LibraryRecording& recording) {
    const Facts facts = factsOf(recording);
    if (!m_criteria.layout.isEmpty() && facts.layout != m_criteria.layout)
        return false;
    if (!viewCountMatches(m_criteria.views, facts.view_count))
        return false;
    return kindMatches(recording, facts);
}

bool SearchPathFilter::kindMatches(const LibraryRecording& recording, const Facts& facts) const {
    if (!m_criteria.kind_filter || m_criteria.all_kinds || recording.evttype != 0)
        return true; // the query decided
    return m_criteria.normal || (m_criteria.parking && facts.kind == RecordingKind::Parking);
}

bool SearchPathFilter::viewCountMatches(SearchViewCount wanted, int view_count) {
    switch (wanted) {
    case SearchViewCount::Any:
        return true;
    case SearchViewCount::One:
        return view_count == 1;
    case SearchViewCount::Two:
        return view_count == 2;
    case SearchViewCount::Three:
        return view_count == 3;
    case SearchViewCount::FourOrMore:
        return view_count >= 4;
    }
    return false;
}

SearchPathFilter::Facts SearchPathFilter::factsOf(const LibraryRecording& recording) {
    const FolderFacts& folder = folderFacts(recording.path);
    const auto listed = folder.constFind(recording.fname);
    if (listed != folder.constEnd())
        return *listed;
    // Not on the disk now (the card is out): the name alone still gives the layout and kind.
    Facts facts;
    if (const std::optional<CardFile> file =
            m_registry.read(folderPrefix(recording.path) + recording.fname)) {
        facts.layout = file->layout;
        facts.kind = file->kind;
    }
    return facts;
}

const SearchPathFilter::FolderFacts& SearchPathFilter::folderFacts(const QString& folder) {
    const auto cached = m_folders.constFind(folder);
    if (cached != m_folders.constEnd())
        return *cached;
    FolderFacts& facts = m_folders[folder];
    // Names only, as the viewer reads a folder to open a recording with its views.
    const CardFolderIndex index =
        CardFolderIndex::read(folder, CardFolderIndex::Lengths::NotRead, CardTripOptions{}, m_registry);
    for (const CardRecording& recording : index.recordings()) {
        const int view_count = viewsOf(recording);
        for (const CardView& view : recording.views)
            facts.insert(QFileInfo(view.relative_path).fileName(),
                         {recording.layout, recording.kind, view_count});
    }
    return facts;
}

} // namespace trevano
