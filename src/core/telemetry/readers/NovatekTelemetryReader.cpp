#include "core/telemetry/readers/NovatekTelemetryReader.h"

#include "core/common/ByteOrder.h"
#include "core/sensor/ByteSource.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/readers/NovatekGpsBlock.h"

#include <QByteArray>

#include <algorithm>
#include <optional>
#include <vector>

namespace trevano {

namespace {

constexpr std::uint32_t kGpsIndexBox = IsoBox::fourcc("gps ");
constexpr std::uint64_t kIndexHeaderBytes = 8;
constexpr std::uint64_t kIndexEntryBytes = 8;

struct BlockPlace {
    std::uint32_t offset = 0;
    std::uint32_t size_bytes = 0;
};

// The index box inside the movie box (a 'gps ' box elsewhere is another camera's).
std::optional<IsoBox> indexBox(TelemetryFile& file) {
    const Mp4Movie& movie = file.movie();
    IsoBox box;
    if (!movie.has_moov ||
        !findChildBox(file.bytes(), movie.moov.payload_offset, movie.moov.end, kGpsIndexBox, box))
        return std::nullopt;
    return box;
}

// The index's entries: as many as it says, but no more than the box holds.
std::vector<BlockPlace> readIndex(ByteSource& bytes, const IsoBox& box, std::uint32_t max_entries) {
    std::vector<BlockPlace> places;
    if (box.payloadSize() < kIndexHeaderBytes + kIndexEntryBytes)
        return places;
    const QByteArray header = readBoxPayload(bytes, box, kIndexHeaderBytes);
    if (header.size() < qsizetype(kIndexHeaderBytes))
        return places;
    const std::uint64_t held = (box.payloadSize() - kIndexHeaderBytes) / kIndexEntryBytes;
    const std::uint64_t count = std::min<std::uint64_t>({be32(header.constData() + 4), held, max_entries});
    const QByteArray table = readBoxPayload(bytes, box, kIndexHeaderBytes + count * kIndexEntryBytes);
    const std::uint64_t read = (std::uint64_t(table.size()) - std::min<std::uint64_t>(table.size(), 8)) / 8;
    places.reserve(read);
    for (std::uint64_t i = 0; i < read; ++i) {
        const char* entry = table.constData() + kIndexHeaderBytes + i * kIndexEntryBytes;
        places.push_back({be32(entry), be32(entry + 4)});
    }
    return places;
}

QByteArray readBlock(ByteSource& bytes, const BlockPlace& place) {
    const auto wanted = std::min<std::uint32_t>(place.size_bytes, NovatekGpsBlock::kBytesNeeded);
    QByteArray block(qsizetype(wanted), Qt::Uninitialized);
    block.truncate(qsizetype(bytes.readAt(place.offset, block.data(), wanted)));
    return block;
}

QString problemText(NovatekBlockProblem problem, std::size_t index) {
    const QString block = QString::number(index + 1);
    switch (problem) {
    case NovatekBlockProblem::NotFreeGps:
        return QStringLiteral("GPS block %1 is not where the index says").arg(block);
    case NovatekBlockProblem::Encrypted:
        return QStringLiteral("GPS block %1 holds a position the camera scrambles, which is not read")
            .arg(block);
    case NovatekBlockProblem::Unknown:
        return QStringLiteral("GPS block %1 is of a layout this program does not know").arg(block);
    case NovatekBlockProblem::BadValues:
        return QStringLiteral("GPS block %1 holds values out of range").arg(block);
    case NovatekBlockProblem::None:
        break;
    }
    return {};
}

} // namespace

QString NovatekTelemetryReader::name() const {
    return kName;
}

bool NovatekTelemetryReader::claims(TelemetryFile& file) const {
    const std::optional<IsoBox> box = indexBox(file);
    if (!box)
        return false;
    const std::vector<BlockPlace> places = readIndex(file.bytes(), *box, 1);
    if (places.empty())
        return false;
    const QByteArray first =
        readBlock(file.bytes(), {places[0].offset, std::min<std::uint32_t>(places[0].size_bytes, 12)});
    return first.size() == 12 && first.mid(4, 8) == "freeGPS ";
}

TelemetryReadResult NovatekTelemetryReader::read(TelemetryFile& file) const {
    TelemetryReadResult result;
    Telemetry& telemetry = result.telemetry;
    telemetry.format_name = kName;
    const std::optional<IsoBox> box = indexBox(file);
    if (!box) {
        result.error = QStringLiteral("the movie box has no GPS index");
        return result;
    }
    ByteSource& bytes = file.bytes();
    const std::vector<BlockPlace> places = readIndex(bytes, *box, kMaxBlocks);
    auto noteDefect = [&telemetry](QString message) {
        if (!telemetry.defect)
            telemetry.defect =
                TelemetryDefect{std::move(message), telemetry.fixes.size(), telemetry.acceleration.size()};
    };
    for (std::size_t i = 0; i < places.size(); ++i) {
        const BlockPlace& place = places[i];
        if (place.offset == 0 && place.size_bytes == 0)
            continue; // a second the camera wrote no block for
        if (std::uint64_t(place.offset) + place.size_bytes > bytes.size()) {
            noteDefect(QStringLiteral("GPS block %1 lies past the end of the file").arg(i + 1));
            continue;
        }
        NovatekGpsBlock block = NovatekGpsBlock::decode(readBlock(bytes, place));
        if (!block.ok()) {
            noteDefect(problemText(block.problem, i));
            continue;
        }
        const auto time_ms = static_cast<std::uint32_t>(i * kMsPerBlock);
        block.fix.time_ms = time_ms;
        telemetry.fixes.push_back(block.fix);
        if (block.acceleration) {
            block.acceleration->time_ms = time_ms;
            telemetry.acceleration.push_back(*block.acceleration);
        }
    }
    if (telemetry.empty())
        result.error =
            telemetry.defect ? telemetry.defect->message : QStringLiteral("the GPS index lists no blocks");
    return result;
}

} // namespace trevano
