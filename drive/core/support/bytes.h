// Numbers in byte streams: unaligned loads and stores in either byte order, and a reader that cannot leave its range.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace krx {

static_assert(std::endian::native == std::endian::little, "shared records are used in place as little-endian");

using Bytes = std::span<const uint8_t>;
using MutableBytes = std::span<uint8_t>;

template <typename T>
concept Plain = std::is_trivially_copyable_v<T>;

template <typename T>
concept Scalar = std::is_arithmetic_v<T> || std::is_enum_v<T>;

// The caller of these four has made sure that sizeof(T) bytes are there.

template <Plain T>
[[nodiscard]] T load_le(const void* source) {
    std::array<uint8_t, sizeof(T)> raw;
    std::memcpy(raw.data(), source, raw.size());
    return std::bit_cast<T>(raw);
}

template <Scalar T>
[[nodiscard]] T load_be(const void* source) {
    auto raw = load_le<std::array<uint8_t, sizeof(T)>>(source);
    std::ranges::reverse(raw);
    return std::bit_cast<T>(raw);
}

template <Plain T>
void store_le(void* destination, const T& value) {
    std::memcpy(destination, &value, sizeof(T));
}

template <Scalar T>
void store_be(void* destination, T value) {
    std::ranges::reverse_copy(std::bit_cast<std::array<uint8_t, sizeof(T)>>(value), static_cast<uint8_t*>(destination));
}

/// The bytes of an object, in place.
template <Plain T>
[[nodiscard]] Bytes bytes_of(const T& object) {
    return {reinterpret_cast<const uint8_t*>(&object), sizeof(T)};
}

template <Plain T>
[[nodiscard]] MutableBytes mutable_bytes_of(T& object) {
    return {reinterpret_cast<uint8_t*>(&object), sizeof(T)};
}

[[nodiscard]] inline std::string_view as_text(Bytes bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

[[nodiscard]] inline Bytes text_bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// `length` bytes from `offset`, or nothing when they do not all lie inside `bytes`.
template <typename Byte>
[[nodiscard]] std::optional<std::span<Byte>> slice(std::span<Byte> bytes, size_t offset, size_t length) {
    if (offset > bytes.size() || length > bytes.size() - offset) return std::nullopt;
    return bytes.subspan(offset, length);
}

/// Reads fields one after another. A read that would leave the range gives zeros or an empty span and fails the reader
/// for good, so a whole record can be read first and `ok()` asked once.
class ByteReader {
public:
    explicit ByteReader(Bytes bytes) : bytes_(bytes) {}

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] size_t position() const { return position_; }
    [[nodiscard]] size_t remaining() const { return bytes_.size() - position_; }

    Bytes take(size_t length) {
        ok_ = ok_ && length <= remaining();
        if (!ok_) return {};
        position_ += length;
        return bytes_.subspan(position_ - length, length);
    }

    void skip(size_t length) { take(length); }

    void seek(size_t position) {
        position_ = 0;
        skip(position);
    }

    /// A little-endian number, or a whole byte-exact record.
    template <Plain T>
    [[nodiscard]] T le() {
        const Bytes field = take(sizeof(T));
        return ok_ ? load_le<T>(field.data()) : T{};
    }

    template <Scalar T>
    [[nodiscard]] T be() {
        const Bytes field = take(sizeof(T));
        return ok_ ? load_be<T>(field.data()) : T{};
    }

private:
    Bytes bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace krx
