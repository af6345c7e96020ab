#include "core/telemetry/TelemetryReaderRegistry.h"

#include "core/sensor/PositionedFile.h"
#include "core/telemetry/TelemetryFile.h"
#include "core/telemetry/readers/AutoVoxTelemetryReader.h"
#include "core/telemetry/readers/BlackVueTelemetryReader.h"
#include "core/telemetry/readers/CammTelemetryReader.h"
#include "core/telemetry/readers/ExifToolTelemetryReader.h"
#include "core/telemetry/readers/GarminTelemetryReader.h"
#include "core/telemetry/readers/GoProGpmfTelemetryReader.h"
#include "core/telemetry/readers/Gps0GsenTelemetryReader.h"
#include "core/telemetry/readers/GpxSideCarReader.h"
#include "core/telemetry/readers/KenwoodTelemetryReader.h"
#include "core/telemetry/readers/NmeaSideCarReader.h"
#include "core/telemetry/readers/NovatekTelemetryReader.h"
#include "core/telemetry/readers/RecorderTelemetryReader.h"
#include "core/telemetry/readers/SeventyMaiTelemetryReader.h"
#include "core/telemetry/readers/TeslaSeiTelemetryReader.h"
#include "core/telemetry/readers/TextTrackTelemetryReader.h"
#include "core/telemetry/readers/ThinkwareTelemetryReader.h"
#include "core/telemetry/readers/VantrueTelemetryReader.h"

namespace trevano {

namespace {

TelemetryReaderRegistry::Readers nativeReaders() {
    TelemetryReaderRegistry::Readers readers;
    readers.embedded.push_back(std::make_unique<RecorderTelemetryReader>());
    readers.embedded.push_back(std::make_unique<NovatekTelemetryReader>());
    readers.embedded.push_back(std::make_unique<BlackVueTelemetryReader>());
    // Dashcam layouts known by their own marks; before the text-track and GoPro readers,
    // whose tracks two of them share.
    readers.embedded.push_back(std::make_unique<KenwoodTelemetryReader>());
    readers.embedded.push_back(std::make_unique<Gps0GsenTelemetryReader>());
    readers.embedded.push_back(std::make_unique<AutoVoxTelemetryReader>());
    readers.embedded.push_back(std::make_unique<GarminTelemetryReader>());
    readers.embedded.push_back(std::make_unique<ThinkwareTelemetryReader>());
    readers.embedded.push_back(std::make_unique<VantrueTelemetryReader>());
    readers.embedded.push_back(std::make_unique<TextTrackTelemetryReader>());
    readers.embedded.push_back(std::make_unique<GoProGpmfTelemetryReader>());
    readers.embedded.push_back(std::make_unique<CammTelemetryReader>());
    readers.embedded.push_back(std::make_unique<SeventyMaiTelemetryReader>());
    readers.embedded.push_back(std::make_unique<TeslaSeiTelemetryReader>());
    readers.side_car.push_back(std::make_unique<GpxSideCarReader>());
    readers.side_car.push_back(std::make_unique<NmeaSideCarReader>());
    return readers;
}

TelemetryResult resultOf(TelemetryReadResult read, const QString& name) {
    TelemetryResult result;
    result.telemetry = std::move(read.telemetry);
    result.telemetry.format_name = name;
    if (!read.error.isEmpty() && result.telemetry.empty()) {
        result.status = TelemetryStatus::Unreadable;
        result.error = read.error;
    } else {
        result.status = result.telemetry.empty() ? TelemetryStatus::NoTelemetry : TelemetryStatus::Read;
    }
    return result;
}

} // namespace

TelemetryReaderRegistry::TelemetryReaderRegistry(Readers readers)
    : m_readers(std::move(readers)) {}

const TelemetryReaderRegistry& TelemetryReaderRegistry::standard() {
    static const TelemetryReaderRegistry registry([] {
        Readers readers = nativeReaders();
        if (!ExifToolTelemetryReader::installedProgram().isEmpty())
            readers.fallback = std::make_unique<ExifToolTelemetryReader>();
        return readers;
    }());
    return registry;
}

const TelemetryReaderRegistry& TelemetryReaderRegistry::nativeOnly() {
    static const TelemetryReaderRegistry registry(nativeReaders());
    return registry;
}

TelemetryResult TelemetryReaderRegistry::read(const QString& path) const {
    PositionedFile file;
    if (!file.open(path)) {
        TelemetryResult result;
        result.error = file.openError();
        return result;
    }
    return read(file, path);
}

TelemetryResult TelemetryReaderRegistry::read(ByteSource& bytes, const QString& path) const {
    TelemetryFile file(bytes, path);
    TelemetryResult result;
    result.status = TelemetryStatus::NoTelemetry;
    bool claimed = false;
    for (const auto& reader : m_readers.embedded) {
        if (reader->claims(file)) {
            result = resultOf(reader->read(file), reader->name());
            claimed = true;
            break;
        }
    }
    if (!result.telemetry.hasGps()) {
        for (const auto& reader : m_readers.side_car) {
            if (!reader->claims(file))
                continue;
            TelemetryResult side = resultOf(reader->read(file), reader->name());
            if (side.telemetry.hasGps()) {
                const QString own = result.telemetry.format_name;
                result.telemetry.fixes = std::move(side.telemetry.fixes);
                // A damaged log beside is named like a damaged record inside; the file's
                // own acceleration, whole, stays before it.
                if (side.telemetry.defect && !result.telemetry.defect) {
                    result.telemetry.defect = side.telemetry.defect;
                    result.telemetry.defect->acceleration_before = result.telemetry.acceleration.size();
                }
                result.telemetry.format_name =
                    own.isEmpty() ? side.telemetry.format_name
                                  : QStringLiteral("%1 + %2").arg(own, side.telemetry.format_name);
                result.status = TelemetryStatus::Read;
                result.error.clear();
            }
            claimed = true;
            break;
        }
    }
    if (!claimed && m_readers.fallback && m_readers.fallback->claims(file))
        result = resultOf(m_readers.fallback->read(file), m_readers.fallback->name());
    result.bytes_read = bytes.bytesRead();
    result.file_size = bytes.size();
    return result;
}

QStringList TelemetryReaderRegistry::names() const {
    QStringList names;
    for (const auto& reader : m_readers.embedded)
        names << reader->name();
    for (const auto& reader : m_readers.side_car)
        names << reader->name();
    if (m_readers.fallback)
        names << m_readers.fallback->name();
    return names;
}

} // namespace trevano
