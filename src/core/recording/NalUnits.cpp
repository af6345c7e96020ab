/*
 * Scans for 00 00 01 start codes. Each unit runs from just after one code to the next code, with
 * trailing zero bytes dropped, and the last unit runs to the end of the input. Bytes before the
 * first code are skipped, and input with no start code gives an empty vector.
 */
#include "core/recording/NalUnits.h"

namespace trevano {

std::vector<QByteArray> NalUnits::split(const QByteArray& annex_b) {
    std::vector<QByteArray> units;
    const auto* p = reinterpret_cast<const unsigned char*>(annex_b.constData());
    const qsizetype n = annex_b.size();
    qsizetype start = -1;
    qsizetype i = 0;
    while (i + 2 < n) {
        if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1) {
            if (start >= 0) {
                qsizetype end = i;
                // The extra zero of a 00 00 00 01 start code would otherwise stay at the end of
                // the previous unit.
                while (end > start && p[end - 1] == 0) // trailing zero of a 4-byte start code
                    --end;
                if (end > start)
                    units.push_back(annex_b.mid(start, end - start));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start >= 0 && start < n)
        units.push_back(annex_b.mid(start));
    return units;
}

} // namespace trevano
