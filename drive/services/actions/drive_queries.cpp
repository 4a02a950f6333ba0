/*
 * Two entries copy facts about an axis into a buffer of the caller, whose size must match the
 * answer exactly. One gives a hardware summary; the other hands out the address of the channel's
 * safety record or unpacks one of its blocks. For a block, the row in `kSafetyViews` fixes
 * direction, kind and permitted lengths, `read_block` checks the block against it, and `present`
 * spreads the bits over bytes. A refused request leaves the buffer untouched.
 */
#include "drive/services/actions/drive_queries.h"

#include <algorithm>
#include <climits>

#include "drive/core/model/library_entries.h"
#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

// Selects the block of the record and also its layout: an `Out` block is presented as bits
// throughout, an `In` block has values behind its bits.
enum class Direction : uint8_t { Out, In };

/// How an action presents a block: its first bytes bit by bit, the rest as they are.
struct SafetyView {
    NcSafetyAction action;
    // Size of the answer, not of the block. The basic output block of 3 bytes becomes 3 * 8 = 24
    // bytes.
    uint32_t size;
    Direction direction;
    NcSafetyKind kind;
    // Bounds for the block's own length, both inclusive. `present` relies on them when it cuts the
    // block up.
    uint16_t min_length;
    uint16_t max_length;
};

constexpr SafetyView kSafetyViews[] = {
    {NcSafetyAction::ReadBasicOut, 24, Direction::Out, NcSafetyKind::Basic, 3, 3},
    {NcSafetyAction::ReadBasicIn, 40, Direction::In, NcSafetyKind::Basic, 9, 10},
    {NcSafetyAction::ReadMode2Out, 32, Direction::Out, NcSafetyKind::Mode2, 4, 4},
    {NcSafetyAction::ReadMode2In, 44, Direction::In, NcSafetyKind::Mode2, 10, 10},
    {NcSafetyAction::ReadMode3Out, 36, Direction::Out, NcSafetyKind::Mode3, 4, 4},
    {NcSafetyAction::ReadMode3In, 48, Direction::In, NcSafetyKind::Mode3, 12, 12},
};

/// The most bytes of a block that hold single bits.
constexpr size_t kBitBytes = 4;

/// The shortest input block has one such byte less; a word and a double word follow them. In the longer block they
/// keep their place, so that its last byte of bits is also the first of the word.
constexpr size_t kBasicValueBytes = 6;
// In a block of 9 bytes, bytes 0 to 2 hold bits, 3 and 4 the word, 5 to 8 the double word.
constexpr size_t kBasicValuesAt = 3;

/// In an answer, the values begin behind the room for all bits.
constexpr size_t kValuesOffset = kBitBytes * CHAR_BIT;

// Lowest bit first, one byte of 0 or 1 for each bit: 0x05 becomes 1, 0, 1, 0, 0, 0, 0, 0. The
// destination needs eight times the room of the source, which is not checked here.
void copy_bits_into_bytes(Bytes source, MutableBytes destination) {
    for (size_t bit = 0; bit < source.size() * CHAR_BIT; ++bit) {
        destination[bit] = (source[bit / CHAR_BIT] >> (bit % CHAR_BIT)) & 1U;
    }
}

void present(const SafetyView& view, Bytes data, MutableBytes out) {
    if (view.direction == Direction::Out) return copy_bits_into_bytes(data, out);

    const bool basic = view.kind == NcSafetyKind::Basic;
    // A basic block of 9 bytes gives 3 bytes of bits, one of 10 gives 4. The subtraction needs the
    // minimum length that `read_block` has checked.
    const size_t bit_bytes = basic ? data.size() - kBasicValueBytes : kBitBytes;
    copy_bits_into_bytes(data.first(bit_bytes), out);

    const MutableBytes destination = out.subspan(kValuesOffset);
    if (!basic) {
        // For a mode 2 block of 10 bytes, the last 6 land at offsets 32 to 37 of the answer.
        std::ranges::copy(data.subspan(bit_bytes), destination.begin());
        return;
    }
    const Bytes values = data.subspan(kBasicValuesAt, kBasicValueBytes);
    // The double word is aligned in the answer.
    std::ranges::copy(values.first(sizeof(uint16_t)), destination.begin());
    // The word stands at offset 32 and the double word at 36, which brings the answer to the 40
    // bytes in the table.
    std::ranges::copy(values.last(sizeof(uint32_t)), destination.subspan(sizeof(uint32_t)).begin());
}

// The block comes by value, so the length that is checked is also the length that is used, even if
// the record changes meanwhile.
template <size_t Capacity>
NcIfResult read_block(const SafetyView& view, const NcSafetyBlock<Capacity> block, MutableBytes out) {
    // An error number in the block is passed on as the result; without one, the block just has no
    // data yet.
    if (block.valid == 0) return block.error != 0 ? NcIfResult{block.error} : NcIfResult::ObjectNotReady;
    if (block.kind != view.kind) return NcIfResult::SafetyKindMismatch;
    if (block.length < view.min_length || block.length > view.max_length) return NcIfResult::SafetyFormatMismatch;
    present(view, Bytes(block.data).first(block.length), out);
    return NcIfResult::Ok;
}

}  // namespace

NcIfResult KorvexHwInfoVersionIndependent(NcStructHeader* handle, void* out, uint32_t size, uint16_t sub_index) {
    const auto [object, refusal] = object_of_handle(handle);
    if (object == nullptr) return refusal;
    if (object->software_id != NcSoftwareId::Manager && object->software_id != NcSoftwareId::Cnc) {
        return NcIfResult::UnknownSoftware;
    }
    if (!object->has_axis_struct()) return NcIfResult::InvalidObjectType;
    if (sub_index != NcHardwareSummary::kSubIndex) return NcIfResult::OutOfRange;
    if (size != sizeof(NcHardwareSummary)) return NcIfResult::SizeMismatch;
    if (out == nullptr) return NcIfResult::NullData;

    const NcAxisStruct& axis = object->axis();
    // The software identifier goes into the high byte: 2 would be stored as 0x0200.
    store_le(out, NcHardwareSummary{
                      .valid = static_cast<uint8_t>(axis.header.hardware.valid),
                      .network_initialised = axis.network.initialised,
                      .hardware_type = axis.header.hardware.hardware_type,
                      .product_type = axis.header.hardware.product_type,
                      .drive_version = axis.header.drive_version,
                      .software = static_cast<uint16_t>(static_cast<uint8_t>(object->software_id) << CHAR_BIT),
                  });
    return NcIfResult::Ok;
}

NcIfResult vgx_action_hw(NcStructHeader* handle, NcSafetyAction action, void* out, uint32_t size) {
    if (handle == nullptr) return NcIfResult::InvalidHandle;
    if (out == nullptr) return NcIfResult::NullData;
    if (handle->type != NcObjType::Axis) return NcIfResult::InvalidObjectType;
    if (handle->network_kind != NcNetworkKind::Powerlink) return NcIfResult::NoSafetyData;
    // Only the type check above makes this cast valid: the header is then the start of an axis
    // structure.
    const auto& axis = *reinterpret_cast<const NcAxisStruct*>(handle);
    if (axis.own_object == nullptr) return NcIfResult::NullObject;
    NcSafetyRecord& record = axis.own_object->drive->channel_of(*axis.own_object).safety;

    // Answers with a pointer to the record itself, not a copy, hence the size of a pointer. This
    // works before the network is initialised, since that is checked only for the blocks.
    if (action == NcSafetyAction::GetRecord) {
        if (size != sizeof(uintptr_t)) return NcIfResult::SizeMismatch;
        text_string_copy(record.name, text_in(handle->name));
        store_le(out, &record);
        return NcIfResult::Ok;
    }

    const auto* view = std::ranges::find(kSafetyViews, action, &SafetyView::action);
    if (view == std::end(kSafetyViews)) return NcIfResult::InvalidAction;
    if (size != view->size) return NcIfResult::SizeMismatch;
    if (axis.network.initialised == 0) return NcIfResult::NotPossibleNow;
    const MutableBytes answer(static_cast<uint8_t*>(out), size);
    return view->direction == Direction::Out ? read_block(*view, record.out, answer)
                                             : read_block(*view, record.in, answer);
}

}  // namespace krx
