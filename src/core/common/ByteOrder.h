#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

// Numbers stored in a file's bytes, read in the file's byte order: big-endian (ISO boxes,
// GPMF, most cameras' boxes) or little-endian (Camera Motion Metadata, some cameras' GPS
// records). The caller has made sure the bytes are there. Works on `const char*` (a
// QByteArray's data) and on `const std::uint8_t*` (a read buffer) alike.
namespace trevano {

template <typename Byte>
concept FileByte =
    std::same_as<Byte, char> || std::same_as<Byte, unsigned char> || std::same_as<Byte, signed char>;

namespace byte_order_detail {
template <typename Result, FileByte Byte> constexpr Result at(const Byte* p, int i) {
    return Result(static_cast<std::uint8_t>(p[i]));
}
} // namespace byte_order_detail

template <FileByte Byte> constexpr std::uint16_t be16(const Byte* p) {
    using byte_order_detail::at;
    return std::uint16_t((at<std::uint16_t>(p, 0) << 8) | at<std::uint16_t>(p, 1));
}

template <FileByte Byte> constexpr std::uint32_t be32(const Byte* p) {
    using byte_order_detail::at;
    return (at<std::uint32_t>(p, 0) << 24) | (at<std::uint32_t>(p, 1) << 16) |
           (at<std::uint32_t>(p, 2) << 8) | at<std::uint32_t>(p, 3);
}

template <FileByte Byte> constexpr std::uint64_t be64(const Byte* p) {
    return (std::uint64_t(be32(p)) << 32) | be32(p + 4);
}

template <FileByte Byte> constexpr std::uint16_t le16(const Byte* p) {
    using byte_order_detail::at;
    return std::uint16_t(at<std::uint16_t>(p, 0) | (at<std::uint16_t>(p, 1) << 8));
}

template <FileByte Byte> constexpr std::uint32_t le32(const Byte* p) {
    using byte_order_detail::at;
    return at<std::uint32_t>(p, 0) | (at<std::uint32_t>(p, 1) << 8) | (at<std::uint32_t>(p, 2) << 16) |
           (at<std::uint32_t>(p, 3) << 24);
}

template <FileByte Byte> constexpr std::uint64_t le64(const Byte* p) {
    return std::uint64_t(le32(p)) | (std::uint64_t(le32(p + 4)) << 32);
}

// IEEE 754 numbers, bit for bit (NaN and infinities come through as they are stored).
template <FileByte Byte> constexpr float beFloat32(const Byte* p) {
    return std::bit_cast<float>(be32(p));
}

template <FileByte Byte> constexpr double beFloat64(const Byte* p) {
    return std::bit_cast<double>(be64(p));
}

template <FileByte Byte> constexpr float leFloat32(const Byte* p) {
    return std::bit_cast<float>(le32(p));
}

template <FileByte Byte> constexpr double leFloat64(const Byte* p) {
    return std::bit_cast<double>(le64(p));
}

} // namespace trevano
