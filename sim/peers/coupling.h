// Values that a drive channel sends to other drives in its frame, and values that it takes from theirs or from the
// managing node's broadcast frame.
#pragma once

#include <array>
#include <optional>

#include "sim/peers/parameter_store.h"

namespace sim {

/// The other frames on a drive's network.
class Bus {
public:
    /// The whole frame of a node as it is on the wire; that of the managing node is the broadcast frame.
    virtual wire::View frame_of(uint8_t node) const = 0;
    /// A channel's latest frame in the fixed layout; empty when there is no such channel.
    virtual wire::View report_of(uint8_t node, uint8_t channel) const = 0;

protected:
    ~Bus() = default;
};

class Coupling {
public:
    static constexpr size_t kReceivers = 5;

    struct Received {
        uint64_t value = 0;
        uint32_t time_stamp = 0;  ///< Of a broadcast record that has one.
    };

    /// `receiver` counts from 0.
    const Received& received(size_t receiver) const { return receivers_.at(receiver).latest; }
    /// The value behind one of the receive parameters.
    std::optional<uint64_t> value_of(uint16_t id) const;
    /// The parameter whose value goes into each send slot; 0 for none.
    const std::array<uint16_t, wire::frame::kSendSlots>& sent() const { return sent_; }
    bool active() const { return active_; }

    std::optional<wire::Answer> serve(const wire::Request& request, const ParameterStore& parameters);
    /// Cyclic.
    void receive(const Bus& bus);

private:
    struct Receiver {
        enum class From : uint8_t { Nowhere, SendSlot, FrameOffset } from = From::Nowhere;
        uint8_t node = 0;
        uint8_t channel = 0;
        size_t offset = 0;
        bool stamped = false;
        Received latest;
    };

    wire::Answer connect(Receiver& receiver, const wire::Request& request, const ParameterStore& parameters);

    std::array<uint16_t, wire::frame::kSendSlots> sent_{};
    std::array<Receiver, kReceivers> receivers_{};
    bool active_ = false;
};

}  // namespace sim
