// What is known about each drive parameter and each error number: the two descriptor tables and their search.
// Everything here only reads constant data, so any task may call it, cyclic ones included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/include/error_numbers.h"
#include "drive/include/nc_types.h"
#include "drive/include/parameter_ids.h"

namespace krx {

/// The type of a parameter's value, or of an error's additional information.
enum class ParType : uint8_t {
    None = 0,
    Bool = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    UInt8 = 5,
    UInt16 = 6,
    UInt32 = 7,
    Real = 8,
    DateTime = 9,
    ByteString = 10,
    ByteString2 = 11,
    Structure = 12,
    DataBlock = 13,  ///< The value is the length of the block, which follows in segments.
    DataBlock2 = 14,
    OfParameter = 15,  ///< Information only: it has the type of the record's parameter.
    ParameterId = 16,  ///< Information only.
    LongReal = 17,     ///< Can be traced, but not converted.
};

constexpr bool is_byte_string(ParType type) {
    return type == ParType::ByteString || type == ParType::ByteString2;
}
constexpr bool is_data_block(ParType type) {
    return type == ParType::DataBlock || type == ParType::DataBlock2;
}

/// The size of a value that is one number; 0 for every other type.
constexpr uint16_t number_size(ParType type) {
    switch (type) {
        case ParType::Bool:
        case ParType::Int8:
        case ParType::UInt8: return 1;
        case ParType::Int16:
        case ParType::UInt16: return 2;
        case ParType::Int32:
        case ParType::UInt32:
        case ParType::Real:
        case ParType::DataBlock:
        case ParType::DataBlock2: return 4;
        default: return 0;
    }
}

/// The most bytes of a value that travel in one cyclic telegram. Longer values go in segments.
inline constexpr uint16_t kShortValueMax = 6;

/// The number that closes a descriptor table or a text index, and pads a descriptor table.
inline constexpr uint16_t kClosingNumber = 65535;

struct par_desc {
    DrvParId id;
    ParType type;
    uint8_t extent;  ///< A byte string's length, or the index of a structure's member list.
};
static_assert(sizeof(par_desc) == 4);

/// The parameters whose types a structure's members have; `DrvParId::None` ends a shorter list.
using ParMemberList = std::array<DrvParId, 4>;

struct ParDescTable {
    std::span<const par_desc> descriptors;
    std::span<const ParMemberList> member_lists;
};

struct errinf_desc {
    NcErrorNumber number;
    ParType info_type;
    uint8_t spare;
};
static_assert(sizeof(errinf_desc) == 4);

using ErrInfTable = std::span<const errinf_desc>;

/// The module's own tables, made from the rows in rows/.
const ParDescTable& own_par_desc();
ErrInfTable own_errinf_desc();

/// Searches a sorted table whose length is a power of two. Its last entry is padding and is never found.
template <typename Entry, typename Key>
const Entry* search_padded_table(std::span<const Entry> table, Key Entry::*field, Key key) {
    size_t step = table.size() / 2;
    for (size_t probe = step - 1; step != 0;) {
        const Entry& entry = table[probe];
        if (entry.*field == key) return &entry;
        step /= 2;
        probe = key < entry.*field ? probe - step : probe + step;
    }
    return nullptr;
}

/// Null when the parameter is not known. All IDs of a block of eight share one descriptor.
const par_desc* ptr_par_desc(DrvParId id, const ParDescTable& table = own_par_desc());
const errinf_desc* ptr_errinf_desc(NcErrorNumber number, ErrInfTable table = own_errinf_desc());

/// `ParType::None` also when the parameter is not known.
ParType par_type(DrvParId id, const ParDescTable& table = own_par_desc());

/// The members of a structure parameter.
std::span<const DrvParId> members_of(const par_desc& structure, const ParDescTable& table);

inline constexpr uint16_t kUnknownParLength = 65535;

/// The length of the parameter's value in bytes, or `kUnknownParLength`.
uint16_t len_par_dat(DrvParId id, const ParDescTable& table = own_par_desc());

/// Type and length, as the application gets them.
NcParInfo info_par_dat(DrvParId id, const ParDescTable& table = own_par_desc());

/// Only plain numbers may be read without a record in the network trace.
bool parid_ok_for_NoNetTrace(DrvParId id, const ParDescTable& table = own_par_desc());

}  // namespace krx
