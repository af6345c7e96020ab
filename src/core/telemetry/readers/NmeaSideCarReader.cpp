#include "core/telemetry/readers/NmeaSideCarReader.h"

#include "core/telemetry/NmeaFixBuilder.h"
#include "core/telemetry/NmeaSentence.h"
#include "core/telemetry/SideCarFile.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/TextLines.h"

#include <QByteArrayView>

#include <functional>
#include <limits>

namespace trevano {

namespace {

constexpr qint64 kMsPerDay = 24 * 3600 * 1000;

const QStringList& extensions() {
    static const QStringList list{QStringLiteral("nmea"), QStringLiteral("txt")};
    return list;
}

// Calls read for every line's sentence (from its '$'); stops when read returns false.
void forEachSentence(QByteArrayView text, const std::function<bool(QByteArrayView)>& read) {
    TextLines lines(text);
    QByteArrayView line;
    while (lines.next(line)) {
        const qsizetype dollar = line.indexOf('$');
        if (dollar >= 0 && !read(line.sliced(dollar)))
            return;
    }
}

// Elapsed time from UTC times of day: a time well before the one before it is of the
// next day.
class DayClock {
public:
    std::uint32_t elapsedMs(std::uint32_t time_of_day_ms) {
        if (!m_first) {
            m_first = time_of_day_ms;
            m_last = time_of_day_ms;
        }
        if (qint64(time_of_day_ms) + kMsPerDay / 2 < qint64(m_last))
            ++m_days;
        m_last = time_of_day_ms;
        const qint64 elapsed = m_days * kMsPerDay + time_of_day_ms - *m_first;
        // Receivers repeat or step back a fraction of a second now and then.
        m_elapsed = std::max<qint64>(0, std::min<qint64>(elapsed, std::numeric_limits<std::uint32_t>::max()));
        return std::uint32_t(m_elapsed);
    }
    std::uint32_t lastElapsedMs() const { return std::uint32_t(m_elapsed); }

private:
    std::optional<std::uint32_t> m_first;
    std::uint32_t m_last = 0;
    qint64 m_days = 0;
    qint64 m_elapsed = 0;
};

} // namespace

QString NmeaSideCarReader::name() const {
    return kName;
}

bool NmeaSideCarReader::claims(TelemetryFile& file) const {
    const std::optional<QByteArray> head = SideCarFile::readBeside(file.path(), extensions(), kHeadBytes);
    if (!head)
        return false;
    bool found = false;
    forEachSentence(*head, [&found](QByteArrayView sentence) {
        found = NmeaSentence::parse(sentence).has_value();
        return !found;
    });
    return found;
}

TelemetryReadResult NmeaSideCarReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    const std::optional<QByteArray> bytes = SideCarFile::readBeside(file.path(), extensions());
    if (!bytes) {
        result.error = QStringLiteral("the NMEA file beside the recording cannot be read");
        return result;
    }
    Telemetry& telemetry = result.telemetry;
    NmeaFixBuilder builder;
    DayClock clock;
    forEachSentence(*bytes, [&](QByteArrayView text) {
        if (const auto sentence = NmeaSentence::parse(text)) {
            // A sentence without a time was written with the one before it.
            const std::uint32_t time_ms =
                sentence->time_of_day_ms ? clock.elapsedMs(*sentence->time_of_day_ms) : clock.lastElapsedMs();
            builder.add(*sentence, time_ms);
        } else if (NmeaSentence::looksLikeFixSentence(text) && !telemetry.defect) {
            telemetry.defect = TelemetryDefect{
                QStringLiteral("a GPS sentence does not read (a wrong checksum or a cut line): %1")
                    .arg(QString::fromLatin1(text.first(std::min<qsizetype>(text.size(), 80)))),
                builder.fixCount(), 0};
        }
        return true;
    });
    telemetry.fixes = builder.finish();
    if (telemetry.fixes.empty())
        result.error = QStringLiteral("the NMEA file holds no RMC or GGA sentence");
    return result;
}

} // namespace trevano
