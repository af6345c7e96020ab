#include "LibraryFixture.h"

#include "core/library/LibraryRepository.h"
#include "core/library/SearchStatement.h"
#include "core/library/SqliteDatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace trevano;
using namespace trevano::test;

Q_DECLARE_METATYPE(trevano::SearchCriteria)

namespace {

QDateTime day(int d) {
    return QDateTime(QDate(2014, 10, d), QTime(10, 0, 0));
}

} // namespace

class TestLibrarySearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementOfTheExample();
    void kindConditions_data();
    void kindConditions();
    void findsRecordings_data();
    void findsRecordings();
    void thresholdTexts_data();
    void thresholdTexts();

private:
    QStringList find(const SearchCriteria& criteria);

    QTemporaryDir dir_;
    QString database_path_;
};

void TestLibrarySearch::initTestCase() {
    database_path_ = dir_.filePath(QStringLiteral("blackbox.db"));
    FakeRecordings recordings;
    // One sample above 0.5 g on all three axes.
    recordings.records_by_name[QStringLiteral("rec_141023_100000_1.mp4")] = {
        gSensorRecord(160, 160, 160), validFix("3700.0000", 'N', "12700.0000", 'E', "10.0")};
    // Above 0.5 g on every axis, but never all three in one sample; 115 mph.
    recordings.records_by_name[QStringLiteral("evt_141024_100000_1.mp4")] = {
        gSensorRecord(160, 160, 140), gSensorRecord(140, 160, 160), gSensorRecord(160, 140, 160),
        validFix("3700.0000", 'N', "12700.0000", 'E', "100.0")};
    recordings.records_by_name[QStringLiteral("emg_141025_100000_1.mp4")] = {gSensorRecord(127, 127, 127)};
    // 103 mph, and an invalid fix that would be faster.
    recordings.records_by_name[QStringLiteral("ini_141026_100000_1.mp4")] = {
        validFix("3700.0000", 'N', "12700.0000", 'E', "90.0"),
        gpsRecord("$GPRMC,123520.000,V,3700.0000,N,12700.0000,E,500.0,0,231014")};
    recordings.records_by_name[QStringLiteral("img_141027_100000_1.mp4")] = {};
    recordings.records_by_name[QStringLiteral("abc_141028_100000.mp4")] = {};

    QList<BuildEntry> entries;
    int d = 23;
    for (const QString name :
         {"rec_141023_100000_1.mp4", "evt_141024_100000_1.mp4", "emg_141025_100000_1.mp4",
          "ini_141026_100000_1.mp4", "img_141027_100000_1.mp4", "abc_141028_100000.mp4"})
        entries << entry(name, day(d++));
    LibraryBuilder(recordings.reader()).build(database_path_, entries);
}

QStringList TestLibrarySearch::find(const SearchCriteria& criteria) {
    SqliteDatabase database(database_path_, OpenMode::ExistingOnly);
    LibraryRepository repository(database);
    QStringList names;
    for (const auto& recording : repository.recordings(SearchStatement::build(criteria)))
        names << recording.fname.left(3);
    names.sort();
    return names;
}

void TestLibrarySearch::statementOfTheExample() {
    SearchCriteria criteria;
    criteria.kind_filter = true;
    criteria.normal = true;
    criteria.manual = true;
    criteria.date_filter = true;
    criteria.from = QDate(2014, 10, 23);
    criteria.to = QDate(2014, 10, 26);
    criteria.speed_filter = true;
    criteria.speed_above_mph = 100;
    const SearchStatement statement = SearchStatement::build(criteria);
    // The conditions in the order of the search form; values bound in the order of their "?".
    QCOMPARE(
        statement.sql,
        QStringLiteral("select fname, ctime_date, ctime_time, size, path, evttype from file_info  where "
                       "(evttype = 0 or evttype = 3) and (ctime_date >= ? and ctime_date <= ?) and (exists "
                       "(select 1 from file_data where (file_data.fname = file_info.fname and datatype = 'G' "
                       "and speed > ?)));"));
    QCOMPARE(statement.values, QList<SqlValue>({std::int64_t(41935), std::int64_t(41938), 100.0}));
    QCOMPARE(find(criteria), QStringList({"ini"}));
}

void TestLibrarySearch::kindConditions_data() {
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("normal");
    QTest::addColumn<bool>("event");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("none chosen matches nothing")
        << false << false << false << false << " where (evttype = 255)" << QStringList{};
    QTest::newRow("only Manual") << false << false << false << true << " where (evttype = 3)"
                                 << QStringList{"emg"};
    QTest::newRow("Event and Manual") << false << false << true << true
                                      << " where (evttype = 1 or evttype = 3)" << QStringList{"emg", "evt"};
    QTest::newRow("Const") << false << true << false << false << " where (evttype = 0)"
                           << QStringList{"ini", "rec"};
    QTest::newRow("All ignores the toggles")
        << true << false << false << true << "" << QStringList{"abc", "emg", "evt", "img", "ini", "rec"};
}

void TestLibrarySearch::kindConditions() {
    QFETCH(bool, all);
    QFETCH(bool, normal);
    QFETCH(bool, event);
    QFETCH(bool, manual);
    QFETCH(QString, condition);
    QFETCH(QStringList, found);
    SearchCriteria criteria;
    criteria.kind_filter = true;
    criteria.all_kinds = all;
    criteria.normal = normal;
    criteria.event = event;
    criteria.manual = manual;
    QCOMPARE(SearchStatement::build(criteria).sql,
             QLatin1String(SearchStatement::kSelectRecordings) + condition + ';');
    QCOMPARE(find(criteria), found);
}

void TestLibrarySearch::findsRecordings_data() {
    QTest::addColumn<SearchCriteria>("criteria");
    QTest::addColumn<QStringList>("found");

    SearchCriteria g;
    g.gsensor_filter = true;
    g.gx_above = g.gy_above = g.gz_above = 0.5;
    QTest::newRow("G-sensor: all three axes in one sample") << g << QStringList{"rec"};
    g.gx_above = g.gy_above = g.gz_above = -3;
    QTest::newRow("G-sensor: negative thresholds") << g << QStringList{"emg", "evt", "rec"};

    SearchCriteria speed;
    speed.speed_filter = true;
    speed.speed_above_mph = 100;
    QTest::newRow("speed: valid fixes only") << speed << QStringList{"evt", "ini"};
    speed.speed_above_mph = 115;
    QTest::newRow("speed: strictly faster") << speed << QStringList{};

    SearchCriteria dates;
    dates.date_filter = true;
    dates.from = QDate(2014, 10, 24);
    dates.to = QDate(2014, 10, 25);
    QTest::newRow("date range inclusive") << dates << QStringList{"emg", "evt"};

    SearchCriteria combined = dates;
    combined.gsensor_filter = true;
    combined.gx_above = combined.gy_above = combined.gz_above = 0.1;
    QTest::newRow("date and G-sensor") << combined << QStringList{"evt"};

    QTest::newRow("no condition lists everything")
        << SearchCriteria{} << QStringList{"abc", "emg", "evt", "img", "ini", "rec"};
}

void TestLibrarySearch::findsRecordings() {
    QFETCH(SearchCriteria, criteria);
    QFETCH(QStringList, found);
    QCOMPARE(find(criteria), found);
}

void TestLibrarySearch::thresholdTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("default") << "0.0000" << true << 0.0;
    QTest::newRow("negative") << "-0.5" << true << -0.5;
    QTest::newRow("blanks") << " 100 " << true << 100.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("stray minus") << "-" << false << 0.0;
    QTest::newRow("stray point") << "." << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("SQL") << "0) or (1=1" << false << 0.0;
    QTest::newRow("not finite") << "inf" << false << 0.0;
}

void TestLibrarySearch::thresholdTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    const auto parsed = SearchCriteria::parseThreshold(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

QTEST_GUILESS_MAIN(TestLibrarySearch)
#include "tst_library_search.moc"
