/*
 * Runs one clip export at a time. exportClipClick checks that a recording plays, takes the range
 * from the marks, asks through ClipExportDialog, checks the request, asks before a file is
 * replaced, and then calls start. start resets the shared progress state and runs the exporter on
 * a QThread. The worker's progress reports are merged into a single queued showProgress, and its
 * end comes back as a queued onFinished tagged with a serial. running() means thread_ is set, and
 * only joinWorker clears it, so cancel merely sets the flag while cancelAndWait also joins the
 * worker and silences everything after.
 */
#include "gui/export/ClipExportController.h"

#include "export/ClipExporter.h"
#include "gui/common/UserDialogs.h"
#include "gui/export/ClipExportDialog.h"
#include "gui/export/ClipExportProgressWindow.h"
#include "gui/export/ClipRangeMarks.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QWidget>

namespace trevano {

ClipExportController::ClipExportController(UserDialogs& dialogs, QWidget& window, ClipRangeMarks& marks,
                                           PlayingSource playing, ExportFunction exporter, QObject* parent)
    : QObject(parent)
    , dialogs_(dialogs)
    , window_(window)
    , marks_(marks)
    , playing_(std::move(playing))
    , exporter_(exporter ? std::move(exporter) : ExportFunction(&ClipExporter::exportClip))
    , progress_window_(new ClipExportProgressWindow(&window)) {
    connect(progress_window_.data(), &ClipExportProgressWindow::cancelRequested, this,
            &ClipExportController::cancel);
}

ClipExportController::~ClipExportController() {
    // The worker is stopped and joined before anything it calls into is freed. If the window
    // already deleted the progress window, the QPointer is null and this delete does nothing.
    cancelAndWait();
    delete progress_window_.data();
}

ClipExportProgressWindow& ClipExportController::progressWindow() {
    return *progress_window_;
}

void ClipExportController::exportClipClick() {
    if (running()) {
        dialogs_.showMessage(&window_, MessageKind::Information,
                             QStringLiteral("A clip is being exported: wait for it to finish, or cancel it, "
                                            "before you start the next."));
        return;
    }
    // A missing PlayingSource counts as no recording open.
    const std::optional<ClipPlayingState> playing = playing_ ? playing_() : std::nullopt;
    if (!playing || playing->views.empty() || playing->duration_ms == 0) {
        dialogs_.showMessage(&window_, MessageKind::Information,
                             QStringLiteral("Open a recording first: the clip is cut from what plays."));
        return;
    }
    const ClipRequestBuilder::Range range =
        ClipRequestBuilder::rangeOf(marks_.start(), marks_.end(), playing->duration_ms);
    const ViewSource& first = playing->views.front();
    // A view split into parts is named after its first part.
    const QString first_path = first.parts.empty() ? first.path : first.parts.front().path;
    const QString folder = last_folder_.isEmpty() ? QFileInfo(first_path).absolutePath() : last_folder_;

    ClipExportDialog dialog(dialogs_, &window_);
    dialog.setUp(range, static_cast<int>(playing->views.size()), folder,
                 ClipRequestBuilder::defaultFileName(first, range));
    if (dialogs_.runModal(&dialog) != QDialog::Accepted)
        return;
    const ClipRequest request = ClipRequestBuilder::build(*playing, range, dialog.choices());
    const QString problem = ClipExporter::problemWith(request);
    if (!problem.isEmpty()) {
        dialogs_.showMessage(&window_, MessageKind::Warning, problem);
        return;
    }
    // The question is asked only when the file exists; any answer but Yes, including the default
    // No, ends here.
    if (QFileInfo::exists(request.output_path) &&
        dialogs_.ask(&window_,
                     QStringLiteral("%1 already exists. Replace it?")
                         .arg(QDir::toNativeSeparators(request.output_path)),
                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The folder is remembered only for an export that goes ahead.
    last_folder_ = QFileInfo(request.output_path).absolutePath();
    start(request);
}

bool ClipExportController::start(const ClipRequest& request) {
    if (running()) {
        dialogs_.showMessage(&window_, MessageKind::Information,
                             QStringLiteral("A clip is being exported: wait for it to finish, or cancel it, "
                                            "before you start the next."));
        return false;
    }
    quiet_ = false;
    output_path_ = request.output_path;
    // Each export gets its own flag; an earlier worker still holds its own through the shared
    // pointer.
    cancel_ = std::make_shared<ClipCancelFlag>(false);
    done_ms_ = 0;
    // An empty or reversed range gives 0 until the exporter reports its own totals.
    total_ms_ = request.to_ms > request.from_ms ? request.to_ms - request.from_ms : 0;
    progress_posted_ = false;
    elapsed_.start();
    progress_window_->start(QFileInfo(request.output_path).fileName());
    progress_window_->show();
    // Over the middle of the window it was started from (a window of its own is otherwise
    // put where the window system likes, without a manager at the screen's corner). Placed
    // once shown, when its frame and its final size are known.
    const QRect frame(QPoint(0, 0), progress_window_->frameGeometry().size());
    progress_window_->move(window_.window()->frameGeometry().center() - frame.center());
    progress_window_->raise();

    // The worker reaches this object only through queued calls, which Qt drops once this
    // object is gone; the destructor joins the worker before that anyway.
    std::shared_ptr<ClipCancelFlag> cancel = cancel_;
    ExportFunction exporter = exporter_;
    // The serial ties this worker's end to this export; onFinished ignores any other serial.
    const std::uint64_t serial = ++serial_;
    // The request and the exporter are copied into the worker, so a later setExporter or a new
    // request cannot change a running export.
    thread_ = QThread::create([this, request, cancel, exporter, serial] {
        const ClipExportResult result = exporter(
            request, [this](std::uint32_t done, std::uint32_t total) { postProgress(done, total); }, *cancel);
        // The end is queued so onFinished runs on the UI thread, where the widgets and dialogs
        // live.
        QMetaObject::invokeMethod(
            this, [this, serial, result] { onFinished(serial, result); }, Qt::QueuedConnection);
    });
    thread_->setObjectName(QStringLiteral("clipExport"));
    thread_->start();
    // thread_ is already set, so receivers see running() as true.
    emit runningChanged(true);
    return true;
}

void ClipExportController::postProgress(std::uint32_t done_ms, std::uint32_t total_ms) {
    // Any thread. An exporter reports every frame: the UI thread takes only the latest.
    done_ms_ = done_ms;
    total_ms_ = total_ms;
    // exchange returns the previous value, so only a report that finds nothing posted queues
    // showProgress. If 30 frames are reported before the UI thread gets to it, one showProgress
    // shows the 30th.
    if (!progress_posted_.exchange(true))
        QMetaObject::invokeMethod(this, &ClipExportController::showProgress, Qt::QueuedConnection);
}

void ClipExportController::showProgress() {
    // The flag is cleared before the values are read, so a report arriving meanwhile posts again
    // and is not lost.
    progress_posted_ = false;
    if (!running() || quiet_ || !progress_window_)
        return;
    progress_window_->showProgress(done_ms_.load(), total_ms_.load(), elapsed_.elapsed());
}

void ClipExportController::cancel() {
    if (!running())
        return;
    // Only the flag is set: the worker runs until the exporter returns, and its end still arrives
    // through onFinished.
    cancel_->store(true);
    if (progress_window_)
        progress_window_->showCancelling();
}

void ClipExportController::joinWorker() {
    if (!thread_)
        return;
    // This blocks the calling thread until the worker's function returns.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void ClipExportController::cancelAndWait() {
    if (!running())
        return;
    // quiet_ is set before the join, so a showProgress or onFinished still queued is dropped.
    quiet_ = true;
    cancel_->store(true);
    joinWorker();
    if (progress_window_)
        progress_window_->hide();
    emit runningChanged(false);
}

void ClipExportController::onFinished(std::uint64_t serial, const ClipExportResult& result) {
    // After cancelAndWait the worker is already joined and the end is not told.
    if (!running() || quiet_ || serial != serial_)
        return;
    // The worker has already posted its end, so this waits only for its function to return.
    joinWorker();
    if (progress_window_)
        progress_window_->hide();
    emit runningChanged(false);
    switch (result.status) {
    case ClipExportStatus::Written: {
        QStringList names;
        for (const QString& file : result.written_files)
            names << QFileInfo(file).fileName();
        // The folder is that of the first written file, or of the requested path when the list is
        // empty.
        const QString folder =
            QFileInfo(result.written_files.isEmpty() ? output_path_ : result.written_files.front())
                .absolutePath();
        dialogs_.showMessage(&window_, MessageKind::Information,
                             QStringLiteral("The clip is written:\n%1\n\nin the folder %2")
                                 .arg(names.join(QLatin1Char('\n')), QDir::toNativeSeparators(folder)));
        break;
    }
    case ClipExportStatus::Failed:
        dialogs_.showMessage(&window_, MessageKind::Error,
                             QStringLiteral("The clip %1 could not be exported:\n%2")
                                 .arg(QDir::toNativeSeparators(output_path_), result.error));
        break;
    case ClipExportStatus::Cancelled:
        // The exporter removed what it wrote: nothing to tell.
        break;
    }
    // This is emitted for every status, including Cancelled, and only after any message was
    // closed.
    emit finished(result);
}

} // namespace trevano
