#include "export/Mp4SampleEntry.h"

#include "core/recording/Mp4BoxWriter.h"
#include "core/sensor/PositionedFile.h"
#include "core/telemetry/Mp4Movie.h"

#include <QDir>

namespace trevano {

namespace {

// Sample entries are small (a few hundred bytes; HEVC's with its parameter sets a few
// kilobytes): a larger one is not a sample entry.
constexpr std::uint64_t kMaxEntry_bytes = 1 << 20;
// The entry's header (8), six reserved bytes, then the data reference index.
constexpr int kDataReferenceIndexOffset = 14;

void writeDescriptor(Mp4BoxWriter& w, std::uint8_t tag, const QByteArray& payload) {
    w.u8(tag);
    // Four-byte length form, as most muxers write it.
    const auto n = static_cast<std::uint32_t>(payload.size());
    w.u8(static_cast<std::uint8_t>(0x80 | ((n >> 21) & 0x7F)));
    w.u8(static_cast<std::uint8_t>(0x80 | ((n >> 14) & 0x7F)));
    w.u8(static_cast<std::uint8_t>(0x80 | ((n >> 7) & 0x7F)));
    w.u8(static_cast<std::uint8_t>(n & 0x7F));
    w.bytes(payload);
}

Mp4MediaHeader headerOf(Mp4TrackKind kind) {
    switch (kind) {
    case Mp4TrackKind::Video:
        return Mp4MediaHeader::Video;
    case Mp4TrackKind::Audio:
        return Mp4MediaHeader::Sound;
    case Mp4TrackKind::Data:
        break;
    }
    return Mp4MediaHeader::Null;
}

QString ordinalWord(int ordinal) {
    static const char* const words[] = {"first", "second", "third", "fourth"};
    return ordinal >= 0 && ordinal < 4 ? QString::fromLatin1(words[ordinal])
                                       : QStringLiteral("%1.").arg(ordinal + 1);
}

QString kindWord(Mp4TrackKind kind) {
    switch (kind) {
    case Mp4TrackKind::Video:
        return QStringLiteral("video");
    case Mp4TrackKind::Audio:
        return QStringLiteral("sound");
    case Mp4TrackKind::Data:
        break;
    }
    return QStringLiteral("data");
}

} // namespace

QByteArray Mp4SampleEntry::avc1(int width, int height, const QByteArray& avcc) {
    Mp4BoxWriter w;
    w.beginBox("avc1");
    w.zeros(6);
    w.u16(1); // data reference index
    w.u16(0);
    w.u16(0);
    w.zeros(12);
    w.u16(static_cast<std::uint16_t>(width));
    w.u16(static_cast<std::uint16_t>(height));
    w.u32(0x00480000); // 72 dpi
    w.u32(0x00480000);
    w.u32(0);
    w.u16(1);    // frames per sample
    w.zeros(32); // compressor name
    w.u16(0x0018);
    w.u16(0xFFFF);
    w.beginBox("avcC");
    w.bytes(avcc);
    w.endBox();
    w.endBox();
    return w.data();
}

QByteArray Mp4SampleEntry::mp4a(int sample_rate, int channels, const QByteArray& audio_specific_config,
                                int bit_rate) {
    Mp4BoxWriter specific;
    writeDescriptor(specific, 0x05, audio_specific_config);

    Mp4BoxWriter config;
    config.u8(0x40); // MPEG-4 audio
    config.u8(0x15); // audio stream
    config.u24(0);   // buffer size
    config.u32(static_cast<std::uint32_t>(bit_rate));
    config.u32(static_cast<std::uint32_t>(bit_rate));
    config.bytes(specific.data());

    Mp4BoxWriter sl;
    sl.u8(0x02);

    Mp4BoxWriter es;
    es.u16(0); // ES id
    es.u8(0);  // flags
    writeDescriptor(es, 0x04, config.data());
    writeDescriptor(es, 0x06, sl.data());

    Mp4BoxWriter w;
    w.beginBox("mp4a");
    w.zeros(6);
    w.u16(1);
    w.zeros(8);
    w.u16(static_cast<std::uint16_t>(channels));
    w.u16(16); // sample size
    w.u16(0);
    w.u16(0);
    // 16.16 fixed point: rates above 65535 Hz do not fit and are left to the esds.
    w.u32(static_cast<std::uint32_t>(sample_rate <= 0xFFFF ? sample_rate : 0) << 16);
    w.beginFullBox("esds", 0, 0);
    writeDescriptor(w, 0x03, es.data());
    w.endBox();
    w.endBox();
    return w.data();
}

QByteArray Mp4SampleEntry::gsdt() {
    Mp4BoxWriter w;
    w.beginBox("gsdt");
    w.zeros(6);
    w.u16(1);
    w.endBox();
    return w.data();
}

QByteArray Mp4SampleEntry::copyFromFile(const QString& path, Mp4TrackKind kind, int ordinal, QString* error) {
    const QString name = QDir::toNativeSeparators(path);
    PositionedFile file;
    if (!file.open(path)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(name, file.openError());
        return {};
    }
    const Mp4Movie movie = Mp4Movie::read(file);
    const Mp4MediaHeader wanted = headerOf(kind);
    int seen = 0;
    for (const Mp4Track& track : movie.tracks) {
        if (track.media_header != wanted || track.sample_entry_type == 0)
            continue;
        if (seen++ != ordinal)
            continue;
        const IsoBox& box = track.sample_entry;
        const std::uint64_t size = box.end - box.offset;
        if (size < 16 || size > kMaxEntry_bytes) {
            if (error)
                *error = QStringLiteral("cannot read %1: its %2 %3 track has a damaged description")
                             .arg(name, ordinalWord(ordinal), kindWord(kind));
            return {};
        }
        QByteArray entry(qsizetype(size), Qt::Uninitialized);
        if (file.readAt(box.offset, entry.data(), std::size_t(size)) != size) {
            if (error)
                *error = QStringLiteral("cannot read %1: it ends inside a track's description").arg(name);
            return {};
        }
        // A box with a 64-bit size or one running to the end of the file is written back
        // with its plain 32-bit size.
        if (box.payload_offset - box.offset != 8) {
            entry.remove(8, int(box.payload_offset - box.offset) - 8);
        }
        const auto stored = static_cast<std::uint32_t>(entry.size());
        for (int i = 0; i < 4; ++i)
            entry[i] = char((stored >> (24 - 8 * i)) & 0xFF);
        entry[kDataReferenceIndexOffset] = 0;
        entry[kDataReferenceIndexOffset + 1] = 1;
        return entry;
    }
    if (error)
        *error = movie.has_moov
                     ? QStringLiteral("%1 has no %2 %3 track").arg(name, ordinalWord(ordinal), kindWord(kind))
                     : QStringLiteral("cannot read %1: it holds no movie").arg(name);
    return {};
}

} // namespace trevano
