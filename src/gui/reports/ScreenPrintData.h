#pragma once

#include <QImage>
#include <QString>

namespace trevano {

// The named fields of the one-page "Image Report" of Screen Print.
struct ScreenPrintData {
    QImage Picture1; // front view
    QImage Picture2; // rear view
    QString memGX;
    QString memGY;
    QString memGZ;
    QString memLatitude;
    QString memLongitude;
    QString memSpeed;
    QString memDate;
    QString memPrintDate;
};

} // namespace trevano
