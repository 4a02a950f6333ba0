// Looks up parameters and error numbers, and derives the length of a value.
#include "drive/tables/descriptors.h"

#include <algorithm>

#include "drive/tables/t5_date.h"

namespace krx {
namespace {

/// The ID under which a parameter is described. The reserved IDs mirror the other blocks of eight.
DrvParId descriptor_key(DrvParId id) {
    constexpr uint16_t kIndexInBlock = 7;
    constexpr uint16_t kMirrorDistance = 0x7800;
    if (!is_in_block_of_eight(id)) return id;
    // Clears the lowest three bits, which gives the first ID of the block: an offset of 5 becomes
    // 0. A reserved block is then moved down by 0x7800 to the block that it mirrors.
    const int block = static_cast<uint16_t>(id) & ~kIndexInBlock;
    return static_cast<DrvParId>(is_reserved(id) ? block - kMirrorDistance : block);
}

/// The length of a value that is not a structure.
uint16_t plain_length(const par_desc& descriptor) {
    // `number_size` gives 0 for a date, so it needs its own case. A data block counts 4 bytes, the
    // size of its length value and not of its contents.
    if (descriptor.type == ParType::DateTime) return sizeof(T5Date);
    return is_byte_string(descriptor.type) ? descriptor.extent : number_size(descriptor.type);
}

uint16_t value_length(const par_desc& descriptor, const ParDescTable& table) {
    if (descriptor.type != ParType::Structure) return plain_length(descriptor);
    int length = 0;
    // Adds up the members without padding: a UInt16, a Real and a byte string of 6 give 2 + 4 + 6
    // = 12. Members that are not in the table add nothing, nor would a nested structure.
    for (const DrvParId id : members_of(descriptor, table)) {
        if (const par_desc* member = ptr_par_desc(id, table)) length += plain_length(*member);
    }
    return static_cast<uint16_t>(length);
}

}  // namespace

const par_desc* ptr_par_desc(DrvParId id, const ParDescTable& table) {
    return search_padded_table(table.descriptors, &par_desc::id, descriptor_key(id));
}

const errinf_desc* ptr_errinf_desc(NcErrorNumber number, ErrInfTable table) {
    return search_padded_table(table, &errinf_desc::number, number);
}

ParType par_type(DrvParId id, const ParDescTable& table) {
    const par_desc* descriptor = ptr_par_desc(id, table);
    return descriptor != nullptr ? descriptor->type : ParType::None;
}

std::span<const DrvParId> members_of(const par_desc& structure, const ParDescTable& table) {
    // Only valid for a structure: for a byte string `extent` is a length, not an index. A list
    // with all four members has no `None`, and the search then stops at its end.
    const ParMemberList& list = table.member_lists[structure.extent];
    return {list.begin(), std::ranges::find(list, DrvParId::None)};
}

uint16_t len_par_dat(DrvParId id, const ParDescTable& table) {
    const par_desc* descriptor = ptr_par_desc(id, table);
    return descriptor != nullptr ? value_length(*descriptor, table) : kUnknownParLength;
}

NcParInfo info_par_dat(DrvParId id, const ParDescTable& table) {
    const par_desc* descriptor = ptr_par_desc(id, table);
    // The application gets -1 for an unknown parameter, not `kUnknownParLength`.
    if (descriptor == nullptr) return {.type = -1, .length = -1};
    return {.type = static_cast<int16_t>(descriptor->type),
            .length = static_cast<int16_t>(value_length(*descriptor, table))};
}

bool parid_ok_for_NoNetTrace(DrvParId id, const ParDescTable& table) {
    const ParType type = par_type(id, table);
    // Relies on the numeric order of `ParType`, in which Bool to Real are 1 to 8. An unknown
    // parameter has type `None`, 0, and is refused.
    return (type >= ParType::Bool && type <= ParType::Real) || type == ParType::LongReal;
}

}  // namespace krx
