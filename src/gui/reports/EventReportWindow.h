#pragma once

#include "gui/reports/EventCaptureCollection.h"
#include "gui/reports/ReportSourceProvider.h"
#include "render/reports/ReportDocument.h"

#include <QDialog>

#include <memory>

namespace Ui {
class EventReportWindow;
}

namespace trevano {

class UserDialogs;

// The Event Report window: the texts the user completes, the values, G-sensor chart and
// map of the first capture, and the collected pictures; previews the two-page report.
// It keeps the collection both capture windows share.
class EventReportWindow : public QDialog {
    Q_OBJECT
public:
    EventReportWindow(QWidget* parent, UserDialogs& dialogs);
    ~EventReportWindow() override;

    Ui::EventReportWindow& ui() { return *ui_; }
    EventCaptureCollection& collection() { return collection_; }

    // The values and the chart picture of a collection's first capture.
    void setFirstCapture(const QImage& chart, const InformationPanelValues& values);
    // The map of the first capture; a null picture shows that there is none.
    void setMapPicture(const QImage& map);
    const QImage& chartPicture() const { return chart_; }
    const QImage& mapPicture() const { return map_; }
    // Shows the report list as it is now.
    void refreshPictureList();
    ReportDocument reportDocument() const;

signals:
    // The report list and image list were emptied by the preview.
    void reportListEmptied();

public slots:
    void btnPreviewClick();

private:
    std::unique_ptr<Ui::EventReportWindow> ui_;
    UserDialogs& dialogs_;
    EventCaptureCollection collection_;
    QImage chart_;
    QImage map_;
};

} // namespace trevano
