// The search conditions read from each recording's path: camera layout, parking and view
// count, over a library holding rows of several makes.

#include "core/library/Library.h"
#include "core/library/LibraryRepository.h"
#include "core/library/SearchPathFilter.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace trevano;

// Builds a card folder and library in which each kRows entry is one recording of a camera make,
// with its other views written as files beside it, then checks what Library::search returns for
// layout, view-count and kind criteria. Results are compared as sorted labels, so only which rows
// come back matters, not their order. Layout and view count are read from the recording's file and
// folder on disk, while the kind flags go into the SQL, as layoutNeverReachesTheQuery checks from
// the statement side. folderListedOncePerSearch and viewCounts call SearchPathFilter directly,
// without a library.
Q_DECLARE_METATYPE(trevano::SearchViewCount)

namespace {

// One recording as written to the card: only main_view becomes a library row, stored under its
// file name and folder with evttype as given; the other views exist only as files to be found
// beside it.
struct CardRow {
    QString label;
    QString main_view;       // relative to the card: the library's row
    QStringList other_views; // written beside it, not rows of their own
    int evttype = 0;
};

// Views of one moment, as each camera names and places them.
const QList<CardRow> kRows{
    {"trevano", "DCIM/rec_230101_120000_1.mp4", {"DCIM/rec_230101_120000_2.mp4"}, 0},
    {"trevano-event", "DCIM/evt_230101_120100_1.mp4", {}, 1},
    {"novatek",
     "Movie/2023_0101_120000_001F.MP4",
     {"Movie/2023_0101_120000_002R.MP4", "Movie/2023_0101_120001_003I.MP4"},
     0},
    {"novatek-parking",
     "Movie/Parking/2023_0101_230000_005A.MP4",
     {"Movie/Parking/2023_0101_230000_006B.MP4"},
     0},
    {"blackvue-parking", "Record/20230101_230000_PF.mp4", {"Record/20230101_230000_P.gps"}, 0},
    {"70mai", "Normal/NO20230101-120000-000001F.MP4", {"Normal/NO20230101-120000-000001B.MP4"}, 0},
    {"tesla",
     "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-front.mp4",
     {"TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-back.mp4",
      "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-left_repeater.mp4",
      "TeslaCam/SavedClips/2023-01-01_12-31-00/2023-01-01_12-30-05-right_repeater.mp4"},
     1},
    {"thinkware-manual", "manual_rec/REC_2023_01_01_12_00_20_F.MP4", {}, 3},
    {"gopro", "DCIM/100GOPRO/GX011234.MP4", {"DCIM/100GOPRO/GX021234.MP4"}, 0},
};

// Maps a result's file name back to its row label by the main view's file name; the one recording
// with no kRows entry gets its own label, and any other name comes back unchanged, so an
// unexpected result shows up by name in a failed comparison.
QString labelOf(const QString& fname) {
    for (const CardRow& row : kRows)
        if (QFileInfo(row.main_view).fileName() == fname)
            return row.label;
    return fname == QLatin1String("2023_0101_140000_009F.MP4") ? QStringLiteral("novatek-card-out") : fname;
}

// Creates the file's folders, then writes a one-byte file over anything already there; false if
// any step fails, so callers can QVERIFY it.
bool touch(const QString& path) {
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

// Criteria with kind_filter set and the four kind flags as given; layout and views keep their
// defaults.
SearchCriteria kinds(bool normal, bool event, bool manual, bool parking) {
    SearchCriteria criteria;
    criteria.kind_filter = true;
    criteria.normal = normal;
    criteria.event = event;
    criteria.manual = manual;
    criteria.parking = parking;
    return criteria;
}

// Criteria with only a layout and a view count; an empty name, as in layout({}, ...), limits no
// layout, as the view-count rows that span several makes show.
SearchCriteria layout(const QString& name, SearchViewCount views = SearchViewCount::Any) {
    SearchCriteria criteria;
    criteria.layout = name;
    criteria.views = views;
    return criteria;
}

} // namespace

class TestSearchPathFilter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filters_data();
    void filters();
    void layoutNeverReachesTheQuery();
    void folderListedOncePerSearch();
    void viewCounts_data();
    void viewCounts();

private:
    QStringList find(const SearchCriteria& criteria);

    // Holds the card and the database for every test and removes them when the test object is
    // destroyed.
    QTemporaryDir dir_;
    QString database_path_;
};

// Nine kRows entries plus the card-out recording make ten library rows, the count
// layoutNeverReachesTheQuery checks after its search.
void TestSearchPathFilter::initTestCase() {
    QVERIFY(dir_.isValid());
    const QString card = dir_.filePath(QStringLiteral("card"));
    database_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    Library::createEmpty(database_path_);
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    for (const CardRow& row : kRows) {
        // Every view is written under the card, so listing the main view's folder finds its
        // neighbours.
        for (const QString& file : QStringList{row.main_view} + row.other_views)
            QVERIFY(touch(card + QLatin1Char('/') + file));
        LibraryRecording recording;
        recording.fname = QFileInfo(row.main_view).fileName();
        // path is the folder holding the main view, e.g. card/Movie/Parking for novatek-parking,
        // not the card itself.
        recording.path = QFileInfo(card + QLatin1Char('/') + row.main_view).path();
        recording.evttype = row.evttype;
        recording.size = QStringLiteral("1");
        repository.insertRecording(recording);
    }
    // A recording of a card that is not in the reader now: its name still tells its layout.
    LibraryRecording gone;
    gone.fname = QStringLiteral("2023_0101_140000_009F.MP4");
    // This folder is never created, so nothing can be listed for it: the row still matches the
    // novatek layout by its name but is in no view-count row.
    gone.path = dir_.filePath(QStringLiteral("card-taken-out/Movie"));
    gone.evttype = 0;
    gone.size = QStringLiteral("1");
    repository.insertRecording(gone);
}

QStringList TestSearchPathFilter::find(const SearchCriteria& criteria) {
    QStringList labels;
    // A new Library is opened per call, so each search lists the folders anew.
    for (const LibraryRecording& recording : Library::open(database_path_).search(criteria))
        labels << labelOf(recording.fname);
    // Sorting makes the comparison independent of the order search returns rows in; the expected
    // lists are written sorted.
    labels.sort();
    return labels;
}

void TestSearchPathFilter::filters_data() {
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QStringList>("found");

    const QStringList all{
        "70mai", "blackvue-parking", "gopro",   "novatek",      "novatek-card-out", "novatek-parking",
        "tesla", "thinkware-manual", "trevano", "trevano-event"};
    // With no condition all ten rows come back, the card-out one included.
    QTest::newRow("no condition") << SearchCriteria{} << all;
    QTest::newRow("trevano") << layout("trevano") << QStringList{"trevano", "trevano-event"};
    QTest::newRow("novatek") << layout("novatek")
                             << QStringList{"novatek", "novatek-card-out", "novatek-parking"};
    QTest::newRow("blackvue") << layout("blackvue") << QStringList{"blackvue-parking"};
    QTest::newRow("70mai") << layout("70mai") << QStringList{"70mai"};
    QTest::newRow("thinkware") << layout("thinkware") << QStringList{"thinkware-manual"};
    QTest::newRow("tesla") << layout("tesla") << QStringList{"tesla"};
    QTest::newRow("gopro") << layout("gopro") << QStringList{"gopro"};
    // A layout name that no rule knows matches nothing rather than being ignored.
    QTest::newRow("a layout no rule has") << layout("polaroid") << QStringList{};

    // Files beside a recording do not always count as views: blackvue-parking's .gps file and
    // gopro's GX021234 beside GX011234 each leave it at one view.
    QTest::newRow("1 view") << layout({}, SearchViewCount::One)
                            << QStringList{"blackvue-parking", "gopro", "thinkware-manual", "trevano-event"};
    QTest::newRow("2 views") << layout({}, SearchViewCount::Two)
                             << QStringList{"70mai", "novatek-parking", "trevano"};
    // Novatek's third view is stamped 12:00:01, one second after the other two, and is still
    // counted with them.
    QTest::newRow("3 views") << layout({}, SearchViewCount::Three) << QStringList{"novatek"};
    QTest::newRow("4 or more views") << layout({}, SearchViewCount::FourOrMore) << QStringList{"tesla"};
    // Layout and view count combine: of the novatek rows only the parking one has two views.
    QTest::newRow("novatek, 2 views")
        << layout("novatek", SearchViewCount::Two) << QStringList{"novatek-parking"};

    // Parking is not an evttype: both parking rows are evttype 0 and are told apart by their
    // paths.
    QTest::newRow("parking") << kinds(false, false, false, true)
                             << QStringList{"blackvue-parking", "novatek-parking"};
    // "Const" is every evttype 0 recording, as the library has always searched it.
    QTest::newRow("Const keeps parking")
        << kinds(true, false, false, false)
        << QStringList{"70mai",           "blackvue-parking", "gopro", "novatek", "novatek-card-out",
                       "novatek-parking", "trevano"};
    // Adding parking to Const changes nothing, since every parking row is already evttype 0.
    QTest::newRow("Const and parking")
        << kinds(true, false, false, true)
        << QStringList{"70mai",           "blackvue-parking", "gopro", "novatek", "novatek-card-out",
                       "novatek-parking", "trevano"};
    // Event here is the two evttype 1 rows, tesla and trevano-event, joined with the two parking
    // rows.
    QTest::newRow("Event and parking")
        << kinds(false, true, false, true)
        << QStringList{"blackvue-parking", "novatek-parking", "tesla", "trevano-event"};
    QTest::newRow("Manual") << kinds(false, false, true, false) << QStringList{"thinkware-manual"};
    SearchCriteria parking_novatek = kinds(false, false, false, true);
    parking_novatek.layout = QStringLiteral("novatek");
    QTest::newRow("novatek parking") << parking_novatek << QStringList{"novatek-parking"};
    // all_kinds with every flag false still gives the same three rows as the plain 2 views case,
    // so it lifts the kind flags.
    SearchCriteria all_kinds = kinds(false, false, false, false);
    all_kinds.all_kinds = true;
    all_kinds.views = SearchViewCount::Two;
    QTest::newRow("All kinds, 2 views") << all_kinds << QStringList{"70mai", "novatek-parking", "trevano"};
}

void TestSearchPathFilter::filters() {
    QFETCH(SearchCriteria, criteria);
    QFETCH(QStringList, found);
    QCOMPARE(find(criteria), found);
}

void TestSearchPathFilter::layoutNeverReachesTheQuery() {
    // The layout and view count are read from the rows the query gives: nothing of them is
    // in the SQL, so a hostile text cannot change it.
    SearchCriteria criteria =
        layout(QStringLiteral("x' or 1=1; drop table file_info; --"), SearchViewCount::Two);
    // The built SQL is the bare select with nothing bound, whatever the layout text says.
    const SearchStatement statement = SearchStatement::build(criteria);
    QCOMPARE(statement.sql, QLatin1String(SearchStatement::kSelectRecordings) + QLatin1Char(';'));
    QVERIFY(statement.values.isEmpty());
    QCOMPARE(find(criteria), QStringList{});
    // Ten rows remain after the search, so the table named in the text is still there.
    QCOMPARE(Library::open(database_path_).recordingCount(), 10);
    // Parking asks the query for the evttype 0 rows, bound as the other kinds are.
    QCOMPARE(SearchStatement::build(kinds(false, false, false, true)).sql,
             QLatin1String(SearchStatement::kSelectRecordings) + QStringLiteral(" where (evttype = 0);"));
}

void TestSearchPathFilter::folderListedOncePerSearch() {
    // Two recordings of one folder: the second is answered from the first's listing, so a
    // file written between them is not seen until the next search.
    QTemporaryDir card;
    QVERIFY(touch(card.filePath("Movie/2023_0101_120000_001F.MP4")));
    QVERIFY(touch(card.filePath("Movie/2023_0101_120500_003F.MP4")));
    LibraryRecording first{"2023_0101_120000_001F.MP4", 0, 0, "1", card.filePath("Movie"), 0};
    LibraryRecording second{"2023_0101_120500_003F.MP4", 0, 0, "1", card.filePath("Movie"), 0};
    SearchPathFilter filter(layout({}, SearchViewCount::One));
    // A view count alone is enough to make the filter active; empty criteria leave it inactive, as
    // the last line checks.
    QVERIFY(filter.active());
    QVERIFY(filter.matches(first));
    // Written after the first match listed Movie: it makes second a two-view recording, but filter
    // still holds the listing without it, so second matches One.
    QVERIFY(touch(card.filePath("Movie/2023_0101_120500_004R.MP4")));
    QVERIFY(filter.matches(second));
    // A new filter lists the folder again and counts 003F and 004R as two views.
    QCOMPARE(SearchPathFilter(layout({}, SearchViewCount::One)).factsOf(second).view_count, 2);
    QVERIFY(!SearchPathFilter(SearchCriteria{}).active());
}

void TestSearchPathFilter::viewCounts_data() {
    QTest::addColumn<SearchViewCount>("wanted");
    QTest::addColumn<QList<int>>("matching"); // of 0 (unknown) to 6 views
    QTest::newRow("any") << SearchViewCount::Any << QList<int>{0, 1, 2, 3, 4, 5, 6};
    QTest::newRow("1") << SearchViewCount::One << QList<int>{1};
    QTest::newRow("2") << SearchViewCount::Two << QList<int>{2};
    QTest::newRow("3") << SearchViewCount::Three << QList<int>{3};
    QTest::newRow("4+") << SearchViewCount::FourOrMore << QList<int>{4, 5, 6};
}

void TestSearchPathFilter::viewCounts() {
    QFETCH(SearchViewCount, wanted);
    QFETCH(QList<int>, matching);
    QList<int> matched;
    // 0 is the unknown count and matches only Any; 4+ takes every count from 4 up to 6.
    for (int count = 0; count <= 6; ++count)
        if (SearchPathFilter::viewCountMatches(wanted, count))
            matched << count;
    QCOMPARE(matched, matching);
}

QTEST_GUILESS_MAIN(TestSearchPathFilter)
#include "tst_search_path_filter.moc"
