#include "render/reports/EcoReportData.h"

namespace trevano {

void EcoReportData::setResultLines(const QStringList& lines) {
    QString* fields[] = {&memBasePoint, &memDriverAvg, &memOverCount, &memOverCountTotal, &memFileCount};
    for (int i = 0; i < 5; ++i)
        *fields[i] = i < lines.size() ? lines[i] : QString();
}

} // namespace trevano
