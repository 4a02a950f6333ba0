// Init-parameter modules: byte ranges that a project presets in the application structures of its NC objects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Section 2 of a module is a chain of chunks, each this head and `length` bytes. A length of 0 ends it.
struct InitParChunkHead {
    uint16_t length;
    uint16_t offset;  ///< In the application structure.
};

/// The data of the first chunk.
struct InitParHeader {
    uint8_t software_id;
    uint8_t reserved1;
    std::array<uint8_t, 2> manager_version;  ///< Big-endian.
    NcDriveKind kind;
    uint8_t interface_index;
    uint8_t reserved7;
    uint8_t object_type;
    uint8_t channel;
    uint8_t node;  ///< 0 for a module that is not addressed to one object.
    uint8_t reserved11;
};
static_assert(sizeof(InitParHeader) == 12 && offsetof(InitParHeader, object_type) == 8);

struct InitParChunk {
    uint32_t position;  ///< Of its head in the section.
    uint16_t offset;
    Bytes data;
};

/// Walks a section without ever leaving it.
class InitParReader {
public:
    explicit InitParReader(Bytes section);

    /// All zero when the section is too short to have one.
    [[nodiscard]] const InitParHeader& header() const { return header_; }

    /// The chunks behind the header. After the last one, `complete` tells whether the chain had its end.
    [[nodiscard]] std::optional<InitParChunk> next();
    [[nodiscard]] bool complete() const { return reader_.ok(); }

    /// Of the chunk that was read, or could not be read, last.
    [[nodiscard]] uint32_t position() const { return position_; }

private:
    ByteReader reader_;
    InitParHeader header_{};
    uint32_t position_ = 0;
};

/// Copies a module's chunks into the object's application structure: all of them or, with the reason in `status`, none.
[[nodiscard]] bool enter_initpar_dat(nc_list& manager, NcObj& object, err_rec& status, Bytes section,
                                     std::string_view module_name);

/// Enters every module into the objects that it is meant for. Failures become error records of those objects.
/// Init phase 0.
void read_initpar_mod(nc_list& manager);

}  // namespace krx
