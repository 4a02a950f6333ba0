// The coupling parameters.
#include "sim/peers/coupling.h"

namespace sim {
namespace {

using namespace wire;

// Connects values between drives: it records which parameter goes into each send slot and where
// each receiver finds its value in another node's frame. Requests set up both sides through
// serve(), and receive() then refreshes the connected receivers from the bus. The three tables
// pair parameter numbers with slots and receivers by position, so their order matters.
constexpr std::array<uint16_t, frame::kSendSlots> kSendIds{484, 485, 494};
constexpr std::array<uint16_t, Coupling::kReceivers> kSourceIds{593, 594, 595, 904, 905};
constexpr std::array<uint16_t, Coupling::kReceivers> kValueIds{542, 543, 548, 902, 903};
constexpr uint16_t kPlainRecord = 64;

std::optional<size_t> position_in(std::span<const uint16_t> ids, uint16_t id) {
    const auto found = std::ranges::find(ids, id);
    return found != ids.end() ? std::optional<size_t>(found - ids.begin()) : std::nullopt;
}

}  // namespace

std::optional<uint64_t> Coupling::value_of(uint16_t id) const {
    const auto receiver = position_in(kValueIds, id);
    return receiver ? std::optional(receivers_[*receiver].latest.value) : std::nullopt;
}

std::optional<Answer> Coupling::serve(const Request& request, const ParameterStore& parameters) {
    // Only the low 32 bits of the 64-bit value fit this answer.
    if (const auto value = value_of(request.id)) return read_only(request, static_cast<uint32_t>(*value));
    if (!request.write) return std::nullopt;
    if (const auto receiver = position_in(kSourceIds, request.id)) {
        return connect(receivers_[*receiver], request, parameters);
    }
    const auto slot = position_in(kSendIds, request.id);
    if (!slot) return std::nullopt;
    // The value written is itself a parameter number: writing 40 to 485 makes slot 1 send
    // parameter 40.
    sent_[*slot] = request.value<uint16_t>();
    active_ = true;
    return done();
}

/// The value is the sender's node and channel, then the parameter that names the place in its frame.
Answer Coupling::connect(Receiver& receiver, const Request& request, const ParameterStore& parameters) {
    Receiver next{.node = request.value<uint8_t>(0), .channel = request.value<uint8_t>(1), .latest = {}};
    const auto place = request.value<uint16_t>(2);
    // Place 485 is slot 1, so its value lies one slot size after the first send slot.
    if (const auto slot = position_in(kSendIds, place)) {
        next.from = Receiver::From::SendSlot;
        next.offset = frame::kFirstSendSlot + *slot * frame::kSendSlotSize;
    } else if (place == par::kCouplingBitOffset) {
        next.from = Receiver::From::FrameOffset;
        // Bits become whole bytes, so 128 gives 16. Offset and record code are read only here; a
        // later change takes effect when the source is written again.
        next.offset = parameters.get<uint16_t>(par::kCouplingBitOffset) / 8;
        next.stamped = parameters.get<uint16_t>(par::kCouplingRecordCode) > kPlainRecord;
    } else if (place != 0) {
        // Returns before the receiver is replaced, so a refused request keeps the old connection.
        return refusal(error::kBadValue, place);
    }
    // Place 0 disconnects the receiver. Every accepted connection also resets the value received
    // so far to 0.
    receiver = next;
    active_ = true;
    return done();
}

void Coupling::receive(const Bus& bus) {
    for (Receiver& receiver : receivers_) {
        if (receiver.from == Receiver::From::Nowhere) continue;
        const View source = receiver.from == Receiver::From::SendSlot ? bus.report_of(receiver.node, receiver.channel)
                                                                      : bus.frame_of(receiver.node);
        // Without a frame the last value received stays in place.
        if (source.empty()) continue;
        receiver.latest.value = get<uint64_t>(source, receiver.offset);
        // The time stamp follows directly after the 8 bytes of the value.
        if (receiver.stamped) receiver.latest.time_stamp = get<uint32_t>(source, receiver.offset + sizeof(uint64_t));
    }
}

}  // namespace sim
