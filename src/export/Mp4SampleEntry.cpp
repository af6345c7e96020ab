/*
 * Builds MP4 sample description entries for Mp4StreamWriter. Entries for encoders and data tracks
 * are handed to SampleEntryBoxes. copyFromFile reads a source file's movie through Mp4Movie and
 * picks the ordinal-th track whose media header matches the kind. It returns that track's sample
 * entry bytes, with the size field rewritten as a plain 32-bit size and the data reference index
 * set to 1. Errors name the file, plus the track by ordinal and kind word.
 */
#include "export/Mp4SampleEntry.h"

#include "core/recording/SampleEntryBoxes.h"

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

// Data falls through to the null header, which is how the recorder's and camm tracks are stored.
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

// Ordinals 0 to 3 become words; any other becomes its one-based number with a dot, so 4 gives
// "5.".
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
    return SampleEntryBoxes::avc1(width, height, avcc);
}

QByteArray Mp4SampleEntry::mp4a(int sample_rate, int channels, const QByteArray& audio_specific_config,
                                int bit_rate) {
    return SampleEntryBoxes::mp4a(sample_rate, channels, audio_specific_config, bit_rate);
}

QByteArray Mp4SampleEntry::gsdt() {
    return SampleEntryBoxes::data("gsdt");
}

QByteArray Mp4SampleEntry::camm() {
    return SampleEntryBoxes::data("camm");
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
    // seen counts only tracks of the wanted header that carry a sample entry type, so ordinal 1
    // means the second such track.
    int seen = 0;
    for (const Mp4Track& track : movie.tracks) {
        if (track.media_header != wanted || track.sample_entry_type == 0)
            continue;
        if (seen++ != ordinal)
            continue;
        const IsoBox& box = track.sample_entry;
        const std::uint64_t size = box.end - box.offset;
        // Under 16 bytes the data reference index at bytes 14 and 15 would lie outside the entry.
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
            // With a 64-bit size the header is 16 bytes: bytes 8 to 15 (the large size) are
            // removed, keeping the 4-byte size and the 4-byte type.
            entry.remove(8, int(box.payload_offset - box.offset) - 8);
        }
        const auto stored = static_cast<std::uint32_t>(entry.size());
        // Big-endian size written over the first four bytes, e.g. 416 bytes gives 00 00 01 A0.
        for (int i = 0; i < 4; ++i)
            entry[i] = char((stored >> (24 - 8 * i)) & 0xFF);
        // Index 1 as a big-endian 16-bit value.
        entry[kDataReferenceIndexOffset] = 0;
        entry[kDataReferenceIndexOffset + 1] = 1;
        return entry;
    }
    // has_moov tells a missing track apart from a file with no movie at all.
    if (error)
        *error = movie.has_moov
                     ? QStringLiteral("%1 has no %2 %3 track").arg(name, ordinalWord(ordinal), kindWord(kind))
                     : QStringLiteral("cannot read %1: it holds no movie").arg(name);
    return {};
}

} // namespace trevano
