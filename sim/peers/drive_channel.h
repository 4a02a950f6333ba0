// One channel of a drive while its system runs: two axes, parameters, data blocks, sequences, coupling and the trace.
#pragma once

#include <array>
#include <map>

#include "sim/peers/axis.h"
#include "sim/peers/block_access.h"
#include "sim/peers/coupling.h"
#include "sim/peers/drive_trace.h"
#include "sim/peers/parameter_store.h"
#include "sim/peers/setup_run.h"

namespace sim {

/// The network's clock at one cycle.
struct CycleTime {
    uint32_t now_us;
    uint32_t cycle_us;
};

class DriveChannel final : public TraceSource {
public:
    DriveChannel() = default;
    DriveChannel(const DriveChannel&) = delete;
    DriveChannel& operator=(const DriveChannel&) = delete;

    ParameterStore parameters;
    Axis axis{Axis::Kind::Real, parameters};
    Axis virtual_axis{Axis::Kind::Virtual, parameters};
    BlockAccess blocks;
    DriveTrace trace;
    Coupling coupling;
    SetupRun setup;

    uint8_t digital_inputs = 0;           ///< Six bits.
    uint32_t forced_status = 0;           ///< Bits that a test adds to the status word.
    std::map<uint32_t, uint64_t> memory;  ///< Cells that a trace can record by address.
    std::array<uint8_t, wire::frame::kUserDataSize> user_data_received{};
    std::array<uint8_t, wire::frame::kUserDataSize> user_data_to_send{};

    /// Every parameter that is not the whole drive's.
    wire::Answer serve(const wire::Request& request);
    /// Cyclic. `bus` is null while the drive is cut off from the network.
    void advance(CycleTime time, DriveTrace::NetworkBits bits, const Bus* bus);
    uint32_t status() const;
    /// Fills the monitors and the send slots of a frame in the fixed layout.
    void report(uint8_t* frame) const;
    void restart();

private:
    /// A parameter sequence that is being worked through, one write a cycle.
    struct Sequence {
        wire::Bytes records;
        size_t offset = 0;
        uint32_t index = 0;
        bool ended = false;

        bool running() const { return offset < records.size(); }
    };

    std::optional<wire::Answer> serve_subjects(const wire::Request& request);
    wire::Answer serve_block(const wire::Request& request, uint32_t fixed_length);
    wire::Answer open_indexed_block(uint16_t id, const wire::Request& request);
    wire::Answer start_sequence(Sequence& sequence, uint16_t index);
    void step_sequence(Sequence& sequence, Axis& owner);

    wire::DataType type_of(uint16_t id) const override { return parameters.declaration(id).type; }
    uint64_t raw_value(const TracePoint& point) const override;

    Sequence sequence_;
    Sequence virtual_sequence_;
    uint32_t cycle_us_ = 1;
    uint32_t cycle_count_ = 0;
    bool simulating_ = false;
};

}  // namespace sim
