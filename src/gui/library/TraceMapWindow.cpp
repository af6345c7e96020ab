#include "gui/library/TraceMapWindow.h"

#include "core/library/DatabaseError.h"
#include "core/library/KmlTraceWriter.h"
#include "core/library/Library.h"
#include "core/library/LibraryLocation.h"
#include "core/library/TrackFileError.h"
#include "gui/common/UserDialogs.h"
#include "gui/common/WebViewSetup.h"

#include "ui_TraceMapWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QUrlQuery>
#include <QWebEnginePage>

#include <utility>

namespace trevano {

TraceMapWindow::TraceMapWindow(UserDialogs& dialogs, QString data_folder, QString page_folder,
                               QWidget* parent)
    : QDialog(parent)
    , ui_(std::make_unique<Ui::TraceMapWindow>())
    , dialogs_(dialogs)
    , data_folder_(std::move(data_folder))
    , page_folder_(std::move(page_folder)) {
    ui_->setupUi(this);
    setFixedSize(878, 668);
    // The page reads no file: the program hands the tracks over once it has loaded.
    WebViewSetup::forOwnPage(ui_->wbrGoogleMap->page());
    connect(ui_->wbrGoogleMap, &QWebEngineView::loadFinished, this, &TraceMapWindow::pageLoaded);
    connect(ui_->btnView, &QPushButton::clicked, this, &TraceMapWindow::btnViewClick);
}

TraceMapWindow::~TraceMapWindow() = default;

QString TraceMapWindow::kmlPath() const {
    return QDir(data_folder_).filePath(QLatin1String(KmlTraceWriter::kFileName));
}

QString TraceMapWindow::databasePath() const {
    return QDir(data_folder_).filePath(QLatin1String(LibraryLocation::kDatabaseFileName));
}

void TraceMapWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TraceMapWindow::FormShow() {
    shown_page_.clear();
    shown_kml_.clear();
    ui_->wbrGoogleMap->setUrl(QUrl(QStringLiteral("about:blank")));
    ui_->prgMakeDB->setValue(0);
}

void TraceMapWindow::btnViewClick() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    if (!QFileInfo::exists(databasePath())) {
        dialogs_.showMessage(this, MessageKind::Information,
                             QStringLiteral("blackbox.db does not exist. Click MakeDB to create it."));
        return;
    }
    try {
        Library library = Library::open(databasePath());
        const QList<RecordingTrack> tracks = library.hasTables()
                                                 ? library.tracks([this](int index, int count) {
                                                       ui_->prgMakeDB->setRange(0, count - 1);
                                                       ui_->prgMakeDB->setValue(index);
                                                   })
                                                 : QList<RecordingTrack>{};
        if (tracks.isEmpty()) {
            dialogs_.showMessage(this, MessageKind::Information,
                                 QStringLiteral("There are no rows in the database"));
            return;
        }
        KmlTraceWriter::save(tracks, kmlPath());
        // The very document just saved, for the page.
        shown_kml_ = QString::fromUtf8(KmlTraceWriter::document(tracks));
    } catch (const DatabaseError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
        return;
    } catch (const TrackFileError& error) {
        dialogs_.showMessage(this, MessageKind::Error, error.message());
        return;
    }
    QUrl page = QUrl::fromLocalFile(QDir(page_folder_).filePath(QLatin1String(kPageFileName)));
    QUrlQuery query;
    // A new address for every export, so every export is a fresh load of the page.
    query.addQueryItem(QStringLiteral("v"), QString::number(QDateTime::currentMSecsSinceEpoch()));
    page.setQuery(query);
    shown_page_ = page;
    ui_->wbrGoogleMap->setUrl(page);
    emit traceShown();
}

void TraceMapWindow::pageLoaded(bool ok) {
    // Only our page gets the tracks, and each time it has (re)loaded.
    if (!ok || shown_page_.isEmpty() || ui_->wbrGoogleMap->url() != shown_page_)
        return;
    ui_->wbrGoogleMap->page()->runJavaScript(WebViewSetup::scriptCall(u"traceShowKml", {shown_kml_}));
}

} // namespace trevano
