#pragma once

#include "gui/reports/ReportSourceProvider.h"

#include <QList>
#include <QPainter>
#include <QStringList>
#include <QTimer>

#include <functional>

// Pictures and values painted by the test, standing in for the views and the panel.
namespace trevano::test {

inline QImage paintedView(const QSize& size, const QColor& colour, const QString& caption) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::white);
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(20, 20, -21, -21));
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, caption);
    return image;
}

class ReportTestSource final : public ReportSourceProvider {
public:
    QImage front = paintedView(QSize(500, 375), QColor(30, 60, 140), QStringLiteral("FRONT"));
    QImage rear = paintedView(QSize(500, 375), QColor(30, 120, 60), QStringLiteral("REAR"));
    QImage chart = paintedView(QSize(506, 45), QColor(250, 250, 250), QStringLiteral("G-sensor chart"));
    QImage map = paintedView(QSize(501, 223), QColor(200, 220, 200), QStringLiteral("MAP"));
    bool map_fails = false;
    // How the map comes back: at once, after the current event (as the main window's map
    // does), or only when the test hands it over through held_maps.
    enum class MapDelivery { AtOnce, Posted, Held };
    MapDelivery map_delivery = MapDelivery::AtOnce;
    QList<std::function<void(const QImage&)>> held_maps;
    bool single_file = false;
    InformationPanelValues panel{QStringLiteral("0.7087"),
                                 QStringLiteral("-0.4252"),
                                 QStringLiteral("1.0079"),
                                 QStringLiteral("2014-10-23 08:12:05"),
                                 37.566535,
                                 126.977969,
                                 27.0}; // knots: 31 mph, 50 km/h
    int panel_reads = 0;
    int map_requests = 0;

    std::function<void()> on_view_capture;

    QImage frontViewPicture() override {
        if (on_view_capture)
            on_view_capture();
        return front;
    }
    QImage rearViewPicture() override { return rear; }
    QSize frontViewSize() override { return front.size(); }
    bool singleFileMode() override { return single_file; }
    InformationPanelValues informationPanel() override {
        ++panel_reads;
        return panel;
    }
    QImage gSensorChartPicture() override { return chart; }
    void mapSnapshot(std::function<void(const QImage&)> done) override {
        ++map_requests;
        const QImage picture = map_fails ? QImage() : map;
        switch (map_delivery) {
        case MapDelivery::AtOnce:
            done(picture);
            break;
        case MapDelivery::Posted:
            QTimer::singleShot(0, [done = std::move(done), picture] { done(picture); });
            break;
        case MapDelivery::Held:
            held_maps << std::move(done);
            break;
        }
    }
};

// The value fields of a capture window (edtGX … edtDate) in that order.
template <typename Ui> QStringList panelFieldTexts(const Ui& ui) {
    return {ui.edtGX->text(),        ui.edtGY->text(),    ui.edtGZ->text(),  ui.edtLatitude->text(),
            ui.edtLongitude->text(), ui.edtSpeed->text(), ui.edtDate->text()};
}

// The same fields as the source's first panel values show them: positions as the panel
// writes them, the speed in miles per hour with its unit (Event Report) or without it
// (Screen Print, which names the unit beside the field).
inline QStringList firstPanelTexts(const QString& speed) {
    return {QStringLiteral("0.7087"),
            QStringLiteral("-0.4252"),
            QStringLiteral("1.0079"),
            QStringLiteral("37.566535-N"),
            QStringLiteral("126.977969-E"),
            speed,
            QStringLiteral("2014-10-23 08:12:05")};
}

} // namespace trevano::test
