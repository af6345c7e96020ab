#include "core/playback/ContinuousPlay.h"
#include "core/playback/FileListRows.h"

#include <QTest>

using namespace trevano;

namespace {

// A file list written as a string: one character per data row, 'x' checked, '.' clear,
// '_' checked but without a file name.
class RowsFromText : public FileListRows {
public:
    explicit RowsFromText(QString rows)
        : rows_(std::move(rows)) {}
    int rowCount() const override { return static_cast<int>(rows_.size()) + 1; }
    QString fileName(int row) const override {
        return rows_.at(row - 1) == u'_' ? QString() : QStringLiteral("rec_%1_1.mp4").arg(row);
    }
    QString folder(int) const override { return QStringLiteral("/card"); }
    bool isChecked(int row) const override { return row >= 1 && rows_.at(row - 1) != u'.'; }

private:
    QString rows_;
};

} // namespace

Q_DECLARE_METATYPE(ContinuousPlay::RowAction)

class TestContinuousPlay : public QObject {
    Q_OBJECT
private slots:
    void rowAction_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<ContinuousPlay::RowAction>("action");
        QTest::newRow("header") << "xx" << 0 << ContinuousPlay::RowAction::Nothing;
        QTest::newRow("empty name") << "x_" << 2 << ContinuousPlay::RowAction::Nothing;
        QTest::newRow("past the end") << "xx" << 3 << ContinuousPlay::RowAction::Nothing;
        QTest::newRow("unchecked") << "x." << 2 << ContinuousPlay::RowAction::WaitForEnd;
        QTest::newRow("checked") << "x." << 1 << ContinuousPlay::RowAction::Open;
    }
    void rowAction() {
        QFETCH(QString, rows);
        QFETCH(int, row);
        QFETCH(ContinuousPlay::RowAction, action);
        QCOMPARE(ContinuousPlay::actionForRow(RowsFromText(rows), row), action);
    }

    void searches_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("list_play_row");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        QTest::newRow("plain") << "xxxx" << 2 << 1 << 3 << 1;
        QTest::newRow("passes over clear rows") << "x..x" << 1 << 1 << 4 << -1;
        QTest::newRow("none checked") << "...." << 2 << -1 << -1 << -1;
        QTest::newRow("next on the last row") << "xxx" << 3 << 1 << -1 << 2;
        QTest::newRow("previous at row 1") << "xxx" << 1 << 1 << 2 << -1;
        QTest::newRow("list-play row past the end") << "xx" << 7 << 1 << -1 << 2;
    }
    void searches() {
        QFETCH(QString, rows);
        QFETCH(int, list_play_row);
        QFETCH(int, first);
        QFETCH(int, next);
        QFETCH(int, previous);
        const RowsFromText list(rows);
        QCOMPARE(ContinuousPlay::firstCheckedRow(list), first);
        QCOMPARE(ContinuousPlay::nextCheckedRow(list, list_play_row), next);
        QCOMPARE(ContinuousPlay::previousCheckedRow(list, list_play_row), previous);
    }

    void advancePastTheEndKeepsCounting() {
        int row = 0;
        QCOMPARE(ContinuousPlay::advance(2, 4, row), 3);
        QCOMPARE(row, 3);
        QCOMPARE(ContinuousPlay::advance(3, 4, row), -1);
        QCOMPARE(row, 4);
        QCOMPARE(ContinuousPlay::advance(4, 4, row), -1);
        QCOMPARE(row, 5);
    }

    void listTimer_data() {
        QTest::addColumn<int>("duration_s");
        QTest::addColumn<int>("position_s");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("due");
        QTest::newRow("last second") << 30 << 29 << true << true;
        QTest::newRow("not active") << 30 << 29 << false << false;
        QTest::newRow("earlier") << 30 << 28 << true << false;
        QTest::newRow("no duration") << 0 << 0 << true << false;
        QTest::newRow("one-second recording") << 1 << 0 << true << false;
    }
    void listTimer() {
        QFETCH(int, duration_s);
        QFETCH(int, position_s);
        QFETCH(bool, active);
        QFETCH(bool, due);
        QCOMPARE(ContinuousPlay::listTimerDue(duration_s, position_s, active), due);
    }
};

QTEST_GUILESS_MAIN(TestContinuousPlay)
#include "tst_continuous_play.moc"
