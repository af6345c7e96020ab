/*
 * Shows a running export in a tool window above its parent. start resets it for a new file, and
 * showProgress fills the bar and the time-left text from what the controller reports.
 * showCancelling disables Cancel while the export stops, and a close request is turned into a
 * cancel request.
 */
#include "gui/export/ClipExportProgressWindow.h"

#include "ui_ClipExportProgressWindow.h"

#include <QCloseEvent>

#include <cmath>

namespace trevano {

namespace {
// A thousand steps move the bar in tenths of a percent.
constexpr int kProgressSteps = 1000;
// Under this much of the clip written the rate says too little to promise a time.
constexpr std::uint32_t kLeastDoneForEstimate_ms = 500;
} // namespace

ClipExportProgressWindow::ClipExportProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , ui_(std::make_unique<Ui::ClipExportProgressWindow>()) {
    ui_->setupUi(this);
    ui_->prgExport->setRange(0, kProgressSteps);
    connect(ui_->btnCancelExport, &QPushButton::clicked, this, &ClipExportProgressWindow::cancelRequested);
}

ClipExportProgressWindow::~ClipExportProgressWindow() = default;

void ClipExportProgressWindow::start(const QString& file_name) {
    ui_->lblFile->setText(file_name);
    ui_->prgExport->setValue(0);
    ui_->lblTimeLeft->setText(QStringLiteral("Starting…"));
    ui_->btnCancelExport->setEnabled(true);
}

QString ClipExportProgressWindow::timeLeftText(std::uint32_t done_ms, std::uint32_t total_ms,
                                               qint64 elapsed_ms) {
    // There is no estimate without a total, with under 500 ms written, or with no elapsed time.
    if (total_ms == 0 || done_ms < kLeastDoneForEstimate_ms || elapsed_ms <= 0)
        return {};
    // The rate is clip milliseconds written per millisecond of wall time. With 20000 of 100000 ms
    // done in 10000 ms, the rate is 2, so 80000 ms left take 40 s: "about 40 s left".
    const double rate = static_cast<double>(done_ms) / static_cast<double>(elapsed_ms);
    const std::uint32_t remaining_ms = done_ms < total_ms ? total_ms - done_ms : 0;
    // Rounding up keeps the estimate from showing 0 s before the end; 200 s reads "about 3 min 20
    // s left".
    const auto seconds = static_cast<qint64>(std::ceil(remaining_ms / rate / 1000.0));
    if (seconds < 60)
        return QStringLiteral("about %1 s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("about %1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    // From an hour on, the leftover seconds are dropped.
    return QStringLiteral("about %1 h %2 min left").arg(seconds / 3600).arg((seconds / 60) % 60);
}

void ClipExportProgressWindow::showProgress(std::uint32_t done_ms, std::uint32_t total_ms,
                                            qint64 elapsed_ms) {
    // The bar stays as it was when the total is 0. With 25000 of 100000 ms done it shows 250, and
    // done beyond the total is capped at 1000.
    if (total_ms > 0)
        ui_->prgExport->setValue(static_cast<int>(
            std::min<double>(kProgressSteps, static_cast<double>(done_ms) * kProgressSteps / total_ms)));
    const QString left = timeLeftText(done_ms, total_ms, elapsed_ms);
    ui_->lblTimeLeft->setText(left.isEmpty() ? QStringLiteral("Estimating the time left…") : left);
}

void ClipExportProgressWindow::showCancelling() {
    ui_->lblTimeLeft->setText(QStringLiteral("Cancelling…"));
    ui_->btnCancelExport->setEnabled(false);
}

void ClipExportProgressWindow::closeEvent(QCloseEvent* event) {
    // Closing the window is the same as Cancel: an export nobody sees is not left running.
    event->ignore();
    // Once Cancel is disabled by showCancelling, closing again sends nothing.
    if (ui_->btnCancelExport->isEnabled())
        emit cancelRequested();
}

} // namespace trevano
