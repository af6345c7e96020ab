#include "core/recording/SampleEntryBoxes.h"

#include "core/recording/Mp4BoxWriter.h"

#include <cstdint>

namespace trevano {

namespace {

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

} // namespace

QByteArray SampleEntryBoxes::avc1(int width, int height, const QByteArray& avcc) {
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

QByteArray SampleEntryBoxes::mp4a(int sample_rate, int channels, const QByteArray& audio_specific_config,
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

QByteArray SampleEntryBoxes::data(const QByteArray& type) {
    Mp4BoxWriter w;
    w.beginBox(type.leftJustified(4, ' ', true).constData());
    w.zeros(6);
    w.u16(1); // data reference index
    w.endBox();
    return w.data();
}

} // namespace trevano
