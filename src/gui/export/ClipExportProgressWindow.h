#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>

namespace Ui {
class ClipExportProgressWindow;
}

namespace trevano {

// A small window beside the viewer while a clip is written: the file, how far it is,
// the time left and Cancel. It is not modal: the viewer stays usable and keeps playing.
class ClipExportProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ClipExportProgressWindow(QWidget* parent = nullptr);
    ~ClipExportProgressWindow() override;

    Ui::ClipExportProgressWindow& ui() { return *ui_; }

    void start(const QString& file_name);
    // elapsed_ms: since the start, for the time left at the rate so far.
    void showProgress(std::uint32_t done_ms, std::uint32_t total_ms, qint64 elapsed_ms);
    // After Cancel, until the exporter has stopped and removed what it wrote.
    void showCancelling();

    // "about 1 min 20 s left" from the rate so far; empty before there is a rate.
    static QString timeLeftText(std::uint32_t done_ms, std::uint32_t total_ms, qint64 elapsed_ms);

signals:
    void cancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::ClipExportProgressWindow> ui_;
};

} // namespace trevano
