#include "../../core/library/LibraryFixture.h"

#include "gui/common/QtUserDialogs.h"
#include "gui/common/SkinLibrary.h"
#include "gui/library/LibraryController.h"
#include "gui/library/SearchPage.h"
#include "gui/playback/PlaybackController.h"
#include "gui/playback/RecordingOpener.h"
#include "gui/sensor/InfoPage.h"

#include "ScriptedUserDialogs.h"
#include "SearchPageFixture.h"

#include "ui_InfoPage.h"
#include "ui_SearchPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace trevano;
using namespace trevano::test;

namespace {

// Names a card may hold on Linux: markup, a direction override, a line break, a terminal
// escape. Each with how the program must show it.
void addHostileNames() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup") << QStringLiteral("rec_<b>BOLD<i>ITAL_1.mp4")
                            << QStringLiteral("rec_<b>BOLD<i>ITAL_1.mp4");
    QTest::newRow("right-to-left override") << QStringLiteral("rec_141023_\u202e4pm.exe_1.mp4")
                                            << QStringLiteral("rec_141023_\\u202E4pm.exe_1.mp4");
    QTest::newRow("line feed") << QStringLiteral("rec_141023_100000_1.mp4\nevt_141023_100100_1.mp4")
                               << QStringLiteral("rec_141023_100000_1.mp4\\u000Aevt_141023_100100_1.mp4");
    QTest::newRow("terminal escape") << QStringLiteral("rec_\x1b[31mRED\x1b[0m_1.mp4")
                                     << QStringLiteral("rec_\\u001B[31mRED\\u001B[0m_1.mp4");
    QTest::newRow("accented and japanese letters stay") << QStringLiteral("rec_caf\u00e9_\u65e5\u672c_1.mp4")
                                                        << QStringLiteral("rec_caf\u00e9_\u65e5\u672c_1.mp4");
}

// Characters that are not seen themselves but change what is around them.
QStringList hiddenCharacters(const QString& text) {
    QStringList hidden;
    for (const char32_t code_point : text.toUcs4()) {
        switch (QChar::category(code_point)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            hidden << QStringLiteral("U+%1").arg(uint(code_point), 4, 16, QLatin1Char('0'));
            break;
        default:
            break;
        }
    }
    return hidden;
}

void writeFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    file.write("recording");
}

struct ShownBox {
    bool shown = false;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// Reads the next message box that opens and closes it with the given button.
std::shared_ptr<ShownBox> readNextBox(QMessageBox::StandardButton answer) {
    auto box_seen = std::make_shared<ShownBox>();
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [box_seen, poll, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        box_seen->shown = true;
        box_seen->text = box->text();
        box_seen->format = box->textFormat();
        poll->stop();
        poll->deleteLater();
        box->button(answer)->click();
    });
    poll->start();
    return box_seen;
}

} // namespace

class TestShownNames : public QObject, private SearchPageFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fileListAndProgressShowNamesLiterally_data();
    void fileListAndProgressShowNamesLiterally();
    void skippedRecordingIsOneLineOfTheWarning_data();
    void skippedRecordingIsOneLineOfTheWarning();
    void openedRecordingIsNamedLiterally_data();
    void openedRecordingIsNamedLiterally();
    void labelsOfFileDataArePlainText_data();
    void labelsOfFileDataArePlainText();
    void messageBoxShowsTextAsWritten_data();
    void messageBoxShowsTextAsWritten();
    void questionShowsTextAsWritten();

private:
    QString displayedName(int row) const;

    QTemporaryDir dir_;
    FakeRecordings recordings_;
};

void TestShownNames::init() {
    recordings_ = {};
    makeSearchPage(dir_.filePath("no-skin.rcc"));
}

void TestShownNames::cleanup() {
    removeSearchPage();
}

// What the file list draws in a row's name cell.
QString TestShownNames::displayedName(int row) const {
    QTableWidget* table = page_->ui().asgrdFileList;
    const QModelIndex index = table->model()->index(row - 1, FileListGrid::kNameColumn);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(table->itemDelegateForIndex(index));
    if (!delegate)
        return QStringLiteral("(no delegate)");
    return delegate->displayText(index.data(Qt::DisplayRole), table->locale());
}

void TestShownNames::fileListAndProgressShowNamesLiterally_data() {
    addHostileNames();
}

void TestShownNames::fileListAndProgressShowNamesLiterally() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString folder =
        dir_.filePath(QStringLiteral("list-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    writeFile(folder + "/DCIM/" + name);
    recordings_.records_by_name[name] = {gSensorRecord(200, 200, 200),
                                         validFix("3730.0000", 'N', "12700.0000", 'E', "100.0")};
    makeController(folder + "/library.db", recordings_.reader());
    dialogs_->folder_answers.enqueue(folder);
    controller_->btnFolderChoiceClick();

    // The folder list: the cell keeps the name playback opens, the list shows it neutralised.
    FileListGrid& list = controller_->fileList();
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.fileName(1), name);
    QCOMPARE(displayedName(1), shown);
    QCOMPARE(hiddenCharacters(displayedName(1)), QStringList());

    // MakeDB's progress label names the recording as it is, never as markup.
    list.setAllChecked(true);
    controller_->btnMakeDBClick();
    QCOMPARE(dialogs_->messageTexts(), QStringList{"Make database complete"});
    QLabel* progress = page_->ui().dB_FileName;
    QCOMPARE(progress->textFormat(), Qt::PlainText);
    QCOMPARE(progress->text(), shown.chopped(4));

    // The same name read back from the library.
    controller_->btnInitClick();
    QCOMPARE(list.rowCount(), 2);
    QCOMPARE(list.fileName(1), name);
    QCOMPARE(displayedName(1), shown);
}

void TestShownNames::skippedRecordingIsOneLineOfTheWarning_data() {
    addHostileNames();
}

void TestShownNames::skippedRecordingIsOneLineOfTheWarning() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString folder =
        dir_.filePath(QStringLiteral("skip-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    writeFile(folder + "/DCIM/" + name);
    recordings_.unreadable << name;
    makeController(folder + "/library.db", recordings_.reader());
    dialogs_->folder_answers.enqueue(folder);
    controller_->btnFolderChoiceClick();
    controller_->fileList().setAllChecked(true);
    controller_->btnMakeDBClick();

    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages.last().kind, MessageKind::Warning);
    const QStringList lines = dialogs_->messages.last().text.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(shown + QStringLiteral(": Permission denied")),
             qPrintable(lines.join(QStringLiteral(" | "))));
    QCOMPARE(hiddenCharacters(lines.join(QString())), QStringList());
}

void TestShownNames::openedRecordingIsNamedLiterally_data() {
    addHostileNames();
}

// The information page names the recording being opened, from the list or by File Open;
// the file opened is the one with the real name.
void TestShownNames::openedRecordingIsNamedLiterally() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString folder =
        dir_.filePath(QStringLiteral("open-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    writeFile(folder + "/" + name);
    makeController(folder + "/library.db", recordings_.reader());
    controller_->chooseFolder(folder);
    controller_->fileList().setChecked(1, true);

    InfoPage info_page;
    QLabel* current_file = info_page.ui().lblInfo_CurrentFile;
    PlaybackController playback(PlaybackControls{}, state_, *skin_, *dialogs_);
    QStringList opened;
    RecordingOpener::Hooks hooks;
    // Nothing is played: the opening ends where the sensor data would be read.
    hooks.extract_sensor_track = [&opened](const QString& path) {
        opened << path;
        return false;
    };
    RecordingOpener opener(RecordingOpener::Controls{current_file}, state_, playback, controller_->fileList(),
                           *dialogs_, hooks);

    opener.asgrdFileListDblClickCell(1, FileListGrid::kNameColumn);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(QFileInfo(opened.last()).fileName(), name);
    QCOMPARE(current_file->textFormat(), Qt::PlainText);
    QCOMPARE(current_file->text(), shown);

    current_file->clear();
    opener.openFile(folder + "/" + name);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(QFileInfo(opened.last()).fileName(), name);
    QCOMPARE(current_file->text(), shown);
}

void TestShownNames::labelsOfFileDataArePlainText_data() {
    QTest::addColumn<QString>("label");
    for (const char* label :
         {"dB_FileName", "lblInfo_CurrentFile", "lblInfo_Time", "lblInfo_Latitude", "lblInfo_Longitude"})
        QTest::newRow(label) << QString::fromLatin1(label);
}

// Every label that shows a name or a value read from a recording shows it as text.
void TestShownNames::labelsOfFileDataArePlainText() {
    QFETCH(QString, label);
    InfoPage info_page;
    QLabel* shown = page_->findChild<QLabel*>(label);
    if (!shown)
        shown = info_page.findChild<QLabel*>(label);
    QVERIFY(shown);
    QCOMPARE(shown->textFormat(), Qt::PlainText);
}

void TestShownNames::messageBoxShowsTextAsWritten_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("markup, information")
        << int(MessageKind::Information) << QStringLiteral("Cannot open rec_<b>BOLD<i>ITAL_1.mp4")
        << QStringLiteral("Cannot open rec_<b>BOLD<i>ITAL_1.mp4");
    QTest::newRow("markup, plain") << int(MessageKind::Plain) << QStringLiteral("<h1>rec_1.mp4</h1>")
                                   << QStringLiteral("<h1>rec_1.mp4</h1>");
    QTest::newRow("override, warning")
        << int(MessageKind::Warning)
        << QStringLiteral("Make database complete\n\n1 of 1 recordings could not be read and are not in the "
                          "library:\nrec_\u202e4pm.exe_1.mp4: Permission denied")
        << QStringLiteral("Make database complete\n\n1 of 1 recordings could not be read and are not in the "
                          "library:\nrec_\\u202E4pm.exe_1.mp4: Permission denied");
    QTest::newRow("escape and carriage return, error")
        << int(MessageKind::Error) << QStringLiteral("MakeDB failed: rec_\x1b[2J\r_1.mp4")
        << QStringLiteral("MakeDB failed: rec_\\u001B[2J\\u000D_1.mp4");
}

void TestShownNames::messageBoxShowsTextAsWritten() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QtUserDialogs dialogs;
    const auto box = readNextBox(QMessageBox::Ok);
    dialogs.showMessage(nullptr, MessageKind(kind), message);
    QVERIFY(box->shown);
    QCOMPARE(box->format, Qt::PlainText);
    QCOMPARE(box->text, shown);
    QCOMPARE(hiddenCharacters(QString(box->text).remove(QLatin1Char('\n'))), QStringList());
}

void TestShownNames::questionShowsTextAsWritten() {
    QtUserDialogs dialogs;
    const auto box = readNextBox(QMessageBox::Yes);
    const QMessageBox::StandardButton answer =
        dialogs.ask(nullptr, QStringLiteral("Delete <b>rec_\u202e4pm.exe_1.mp4</b>?"),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    QVERIFY(box->shown);
    QCOMPARE(answer, QMessageBox::Yes);
    QCOMPARE(box->format, Qt::PlainText);
    QCOMPARE(box->text, QStringLiteral("Delete <b>rec_\\u202E4pm.exe_1.mp4</b>?"));
}

QTEST_MAIN(TestShownNames)
#include "tst_shown_names.moc"
