#pragma once

#include "export/ClipExportProgress.h"
#include "export/ClipExportResult.h"
#include "export/ClipRequest.h"
#include "gui/export/ClipRequestBuilder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class QWidget;

namespace trevano {

class ClipExportProgressWindow;
class ClipRangeMarks;
class UserDialogs;

// Exports clips in the background: the dialog, then the exporter on a worker thread with
// a progress window beside the viewer, which keeps playing. One export at a time.
// Progress and the end come back to the UI thread queued; the end is told through the
// dialog seam (the files written, or the file and the reason it failed; a cancel says
// nothing, as nothing is left).
class ClipExportController : public QObject {
    Q_OBJECT
public:
    // The exporter; tests give one of their own.
    using ExportFunction =
        std::function<ClipExportResult(const ClipRequest&, const ClipProgressReport&, const ClipCancelFlag&)>;
    // What plays now; nothing when no recording is open.
    using PlayingSource = std::function<std::optional<ClipPlayingState>()>;

    ClipExportController(UserDialogs& dialogs, QWidget& window, ClipRangeMarks& marks, PlayingSource playing,
                         ExportFunction exporter = {}, QObject* parent = nullptr);
    ~ClipExportController() override;

    // The Export Clip button and Ctrl+E: asks how, then starts the export.
    void exportClipClick();
    // Starts exporting the request (refused, with a message, while another runs).
    bool start(const ClipRequest& request);
    bool running() const { return thread_ != nullptr; }
    // Asks the export to stop; the end is reported as it comes.
    void cancel();
    // The window closes: the export stops and the worker is joined before this returns.
    // Nothing is reported afterwards.
    void cancelAndWait();

    // Takes another exporter for the next exports (tests run one of their own through the
    // whole window).
    void setExporter(ExportFunction exporter) { exporter_ = std::move(exporter); }
    ClipExportProgressWindow& progressWindow();
    // The folder the dialog proposes (the last one used, or the first view's).
    void setDefaultFolder(const QString& folder) { last_folder_ = folder; }

signals:
    void runningChanged(bool running);
    // On the UI thread, after the user was told.
    void finished(const trevano::ClipExportResult& result);

private:
    void postProgress(std::uint32_t done_ms, std::uint32_t total_ms);
    void showProgress();
    void onFinished(std::uint64_t serial, const ClipExportResult& result);
    void joinWorker();

    UserDialogs& dialogs_;
    QWidget& window_;
    ClipRangeMarks& marks_;
    PlayingSource playing_;
    ExportFunction exporter_;
    // A child of the window (so it stays above it); gone with the window if that goes first.
    QPointer<ClipExportProgressWindow> progress_window_;
    QThread* thread_ = nullptr;
    // Shared with the worker: the flag it watches and the latest progress it reported,
    // posted to the UI thread at most once until the UI thread has taken it.
    std::shared_ptr<ClipCancelFlag> cancel_;
    std::atomic<std::uint32_t> done_ms_{0};
    std::atomic<std::uint32_t> total_ms_{0};
    std::atomic<bool> progress_posted_{false};
    QElapsedTimer elapsed_;
    QString output_path_;
    QString last_folder_;
    bool quiet_ = false;       // closing: nothing more is shown
    std::uint64_t serial_ = 0; // of the running export, so a late end of an earlier one is ignored
};

} // namespace trevano
