#pragma once

#include <QDialog>
#include <QString>
#include <QUrl>

#include <memory>

namespace Ui {
class TraceMapWindow;
}

namespace trevano {

class UserDialogs;

// The Road Track window: "View" writes the GPS tracks of the library to "trace.kml"
// and shows them on our own map page "trace.html": once the page has loaded, the
// document is handed to it as one JSON string (the page reads no file).
class TraceMapWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kPageFileName = "trace.html";

    // data_folder holds blackbox.db and receives trace.kml; page_folder holds trace.html
    // and the map library (the program's folder).
    TraceMapWindow(UserDialogs& dialogs, QString data_folder, QString page_folder, QWidget* parent = nullptr);
    ~TraceMapWindow() override;

    Ui::TraceMapWindow& ui() { return *ui_; }
    QString kmlPath() const;
    QString databasePath() const;

public slots:
    void btnViewClick();
    void FormShow();

signals:
    // The page was asked to show the new tracks (after a successful export).
    void traceShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pageLoaded(bool ok);

    std::unique_ptr<Ui::TraceMapWindow> ui_;
    UserDialogs& dialogs_;
    QString data_folder_;
    QString page_folder_;
    QUrl shown_page_;
    QString shown_kml_;
};

} // namespace trevano
