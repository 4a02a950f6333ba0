// The hardware-information parameters.
#include "sim/peers/nameplate.h"

namespace sim {
namespace {

using namespace wire;

constexpr uint16_t kDriveEprom = 0;
constexpr uint16_t kFirstSlotEprom = 2;
constexpr size_t kOrderTextSize = 20;
constexpr size_t kMotorSerialSize = 16;
constexpr size_t kMotorOrderSize = 32;

// Cuts or pads the text to exactly `size` bytes. "AB" in a field of 20 is two letters and 18
// zeros, while a text that fills the field has no zero behind it.
Bytes field(const std::string& text, size_t size) {
    Bytes bytes(text.begin(), text.end());
    bytes.resize(size);
    return bytes;
}

Bytes motor_data(const Motor& motor) {
    Bytes bytes = field(motor.serial_text, kMotorSerialSize);
    const Bytes order = field(motor.order_text, kMotorOrderSize);
    bytes.insert(bytes.end(), order.begin(), order.end());
    return bytes;
}

}  // namespace

std::optional<Answer> Nameplate::serve(const Request& request, BlockAccess& access) {
    // Tests for a write first, so that no block is opened for a request that is refused.
    const auto block = [&](Bytes bytes) {
        return request.write ? refusal(error::kReadOnly) : access.open_read(request.id, std::move(bytes));
    };
    switch (request.id) {
        case par::kEpromSelect:
            return request.write ? select(request.value<uint16_t>()) : refusal(error::kInvalidParameter);
        case par::kProductType: return read_only(request, selected_->product_type);
        case par::kProductCode: return read_only(request, selected_->product_code);
        case par::kSerialNumber: return read_only(request, selected_->serial_number);
        case par::kHardwareRevision: return read_only(request, selected_->revision);
        case par::kEpromStatus: return read_only(request, selected_->status);
        case par::kPowerStages: return read_only(request, static_cast<uint8_t>(design_.channel_count()));
        case par::kSlots: return read_only(request, static_cast<uint8_t>(design_.slots.size()));
        case par::kOrderText: return block(field(selected_->order_text, kOrderTextSize));
        case par::kMotorData:
            // A channel without a motor in the design is no error: it answers 48 zero bytes, 16
            // for the serial and 32 for the order text.
            return block(
                motor_data(request.channel < design_.motors.size() ? design_.motors[request.channel] : Motor{"", ""}));
        // No answer, as distinct from a refusal: the id is none of the parameters handled here.
        default: return std::nullopt;
    }
}

Answer Nameplate::select(uint16_t number) {
    // Number 2 is slot 0. Number 1 wraps round to a huge value, which the comparison below
    // refuses; number 0 wraps too, but is told apart before its slot is used.
    const size_t slot = static_cast<size_t>(number) - kFirstSlotEprom;
    if (number != kDriveEprom && slot >= design_.slots.size()) return refusal(error::kBadValue, number);
    // Points into the design, which therefore has to outlive this object and keep its slots where
    // they are.
    selected_ = number == kDriveEprom ? &design_.eprom : &design_.slots[slot];
    return done();
}

}  // namespace sim
