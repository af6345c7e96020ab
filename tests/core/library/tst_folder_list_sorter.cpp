#include "core/library/FolderListSorter.h"

#include <QDateTime>
#include <QTest>

using namespace trevano;

namespace {

FolderList listOf(const QStringList& names) {
    FolderList list;
    for (const auto& name : names)
        list << RecordingFileRecord{QStringLiteral("/card"), name, {}, 1, RecordingName::listKind(name)};
    return list;
}

QStringList namesOf(const FolderList& list) {
    QStringList names;
    for (const auto& record : list)
        names << record.name;
    return names;
}

const QStringList kFolder{"rec_141023_100300_1.mp4", "evt_141023_100100_1.mp4", "emg_141023_100400_1.mp4",
                          "ini_141023_100000_1.mp4", "evt_141023_100500_1.mp4", "rec_141023_100200_1.mp4"};

} // namespace

class TestFolderListSorter : public QObject {
    Q_OBJECT
private slots:
    void folderChoiceGroupsByKind();
    void headerClicksAlternate();
    void equalKeysEndInTheExchangeOrder();
    void otherMakesRowsInterleaveByTime();
};

void TestFolderListSorter::folderChoiceGroupsByKind() {
    FolderList list = listOf(kFolder);
    FolderListSorter sorter;
    sorter.reset();
    sorter.sortByKind(list);
    QCOMPARE(namesOf(list),
             QStringList({"emg_141023_100400_1.mp4", "evt_141023_100100_1.mp4", "evt_141023_100500_1.mp4",
                          "ini_141023_100000_1.mp4", "rec_141023_100200_1.mp4", "rec_141023_100300_1.mp4"}));
    // The next click on the kind header reverses the groups, each still oldest first.
    sorter.sortByKind(list);
    QCOMPARE(namesOf(list),
             QStringList({"ini_141023_100000_1.mp4", "rec_141023_100200_1.mp4", "rec_141023_100300_1.mp4",
                          "evt_141023_100100_1.mp4", "evt_141023_100500_1.mp4", "emg_141023_100400_1.mp4"}));
}

void TestFolderListSorter::headerClicksAlternate() {
    FolderList list = listOf(kFolder);
    FolderListSorter sorter;
    sorter.sortByKind(list);
    sorter.sortByTime(list); // first click: newest first
    QCOMPARE(namesOf(list),
             QStringList({"evt_141023_100500_1.mp4", "emg_141023_100400_1.mp4", "rec_141023_100300_1.mp4",
                          "rec_141023_100200_1.mp4", "evt_141023_100100_1.mp4", "ini_141023_100000_1.mp4"}));
    sorter.sortByTime(list);
    QCOMPARE(namesOf(list),
             QStringList({"ini_141023_100000_1.mp4", "evt_141023_100100_1.mp4", "rec_141023_100200_1.mp4",
                          "rec_141023_100300_1.mp4", "emg_141023_100400_1.mp4", "evt_141023_100500_1.mp4"}));
    // A new folder choice starts over: the first time click is newest first again.
    sorter.reset();
    sorter.sortByTime(list);
    QCOMPARE(list.first().name, QStringLiteral("evt_141023_100500_1.mp4"));
}

void TestFolderListSorter::equalKeysEndInTheExchangeOrder() {
    // The same name in three folders: equal keys. The exchange pattern moves the entries
    // it meets on the way, so the outcome is fixed by the input order, not left to chance.
    FolderList list = listOf({"rec_141023_100000_1.mp4", "rec_141023_100000_1.mp4", "evt_141023_090000_1.mp4",
                              "rec_141023_100000_1.mp4"});
    for (int i = 0; i < list.size(); ++i)
        list[i].path = QStringLiteral("/card/%1").arg(i);
    FolderListSorter sorter;
    sorter.sortByTime(list); // descending
    QStringList folders;
    for (const auto& record : list)
        folders << record.path;
    QCOMPARE(folders, QStringList({"/card/1", "/card/0", "/card/3", "/card/2"}));
}

QTEST_GUILESS_MAIN(TestFolderListSorter)
#include "tst_folder_list_sorter.moc"

// Another make's rows carry the start their names write: sorted by time they fall between
// the recorder's rows of the same morning, whatever their names begin with.
void TestFolderListSorter::otherMakesRowsInterleaveByTime() {
    FolderList list = listOf({"rec_141023_100300_1.mp4", "ini_141023_100000_1.mp4"});
    const auto other = [](const QString& folder, const QString& name, QTime time) {
        return RecordingFileRecord{folder, name, QDateTime(QDate(2014, 10, 23), time), 1, ListKind::Normal};
    };
    list << other("/card/DCIM/Movie", "2014_1023_100100_001F.MP4", QTime(10, 1, 0))
         << other("/card/TeslaCam/RecentClips", "2014-10-23_10-04-00-front.mp4", QTime(10, 4, 0))
         // A chapter's name carries no time: the file's time places it.
         << other("/card/DCIM/100GOPRO", "GH011234.MP4", QTime(10, 2, 30));
    FolderListSorter sorter;
    sorter.reset();
    sorter.sortByTime(list); // newest first
    QCOMPARE(namesOf(list),
             QStringList({"2014-10-23_10-04-00-front.mp4", "rec_141023_100300_1.mp4", "GH011234.MP4",
                          "2014_1023_100100_001F.MP4", "ini_141023_100000_1.mp4"}));
}
