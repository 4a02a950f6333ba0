// One POWERLINK interface with the drives on its wire.
//
// Frames are exchanged just before each multiple of the cycle time. So what a task class writes in one cycle reaches
// the drive at that cycle's end, and what the drive sends then is there when the next cycle begins.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "platform/powerlink.h"
#include "sim/kernel/service.h"
#include "sim/peers/servo_drive.h"

namespace sim {

/// The three moments around an exchange, before the cycle that follows it.
inline constexpr Duration kOutputLead = 3ns;
inline constexpr Duration kExchangeLead = 2ns;
inline constexpr Duration kInputLead = 1ns;

/// The network time at the start of the cycle that those moments lead up to.
uint32_t coming_network_time();

/// Where the blocks of a drive's channels lie in its frames.
struct PdoMapping {
    static constexpr uint16_t kFirstOutputObject = 0x2020;
    static constexpr uint16_t kFirstInputObject = 0x2030;

    struct Entry {
        uint16_t object;  ///< One for each channel and direction.
        uint16_t block;   ///< From 1, in the order of the fixed layout.
        uint16_t offset;
        uint16_t length;
    };
    std::vector<Entry> entries;

    /// Every block of these channels, where the fixed layout has it.
    static PdoMapping fixed(size_t channels);
    /// The same without the blocks that `keep` refuses, and with the others moved together.
    static PdoMapping packed(size_t channels, const std::function<bool(const Entry&)>& keep);
};

/// A place in a frame that is found by name, such as a safety module's data.
struct NamedEntry {
    std::string suffix;  ///< Behind the station's name, such as ".SS1".
    std::string name;
    uint32_t offset = 0;
    uint32_t length = 0;
    pl::Access access = pl::Access::Input;
};

struct StationDesign {
    uint8_t node = 1;
    DriveDesign drive{};
    bool multiplexed = false;
    bool active = true;                   ///< False: the project lists the station as switched off.
    std::optional<PdoMapping> mapping{};  ///< None: the fixed layout, and no mapping to ask for.
    std::vector<NamedEntry> named_entries{};
};

struct NetworkDesign {
    std::string name = "IF3";
    uint32_t cycle_us = 1000;  ///< With 0 the interface exchanges nothing.
    uint32_t mux_prescale = 1;
    uint32_t protocol_version = 2;
    uint32_t firmware_version = 0;
    int8_t output_task_class = 0;

    uint32_t broadcast_offset = 16;
    uint32_t broadcast_size = 120;  ///< 0: there is no broadcast area.
    pl::Access broadcast_access = pl::Access::Output;

    /// By how much the time until a task class's outputs are on the wire varies.
    uint32_t output_jitter_us = 0;
    uint32_t task_class_tolerance_us = 0;
};

class Station {
public:
    static constexpr size_t kFrameSize = 384;

    Station(StationDesign station_design, std::span<uint8_t> output_frame, std::span<uint8_t> input_frame);

    const StationDesign design;
    ServoDrive drive;
    /// The frames in the process image. Beyond the mapped blocks they are a test's to look at and to fill.
    const std::span<uint8_t> output;
    const std::span<uint8_t> input;
    uint32_t frame_time = 0;

    /// In place of the state that follows from the drive's.
    std::optional<pl::NodeState> forced_state;
    /// Acyclic answers that the controller has not read yet.
    std::deque<wire::Bytes> received;

    pl::NodeState state() const;
    uint32_t status() const;

private:
    friend class Network;

    /// A run of bytes that is contiguous both in a frame and in the drive.
    template <typename Byte>
    struct Run {
        Byte* in_drive;
        uint8_t* in_frame;
        size_t length;
    };

    void cycle(CycleTime time, bool its_turn, const Bus& bus);

    std::vector<Run<uint8_t>> outputs_;
    std::vector<Run<const uint8_t>> inputs_;
};

class Network final : private Bus {
public:
    static constexpr size_t kQueueLength = 8;

    Network(NetworkDesign network_design, uint8_t bus_number);

    const NetworkDesign design;
    const uint8_t bus;
    /// Frames are exchanged only while it is Running.
    pl::InterfaceState state = pl::InterfaceState::Running;
    /// What the controller has sent to the error sink, and how many telegrams to all nodes.
    std::vector<wire::Bytes> error_telegrams;
    uint32_t broadcast_count = 0;

    Station& add_station(StationDesign station_design);
    /// Null for a node that the project lacks.
    Station* find(uint32_t node) const { return node < by_node_.size() ? by_node_[node] : nullptr; }
    /// Throws for such a node.
    Station& station(uint8_t node) const;
    ServoDrive& drive(uint8_t node) const { return station(node).drive; }
    std::string station_name(uint8_t node) const { return design.name + ".ST" + std::to_string(node); }
    pl::NodeState node_state(uint8_t node) const;

    std::span<uint8_t> broadcast_frame() { return broadcast_; }
    /// The frames from all nodes, as the I/O scheduler offers them.
    std::span<const uint8_t> input_image() const { return inputs_; }

    /// Queues a telegram for the next exchange; false when too many wait for this node.
    bool send(uint8_t node, wire::View telegram);
    bool sending_to(uint8_t node) const { return queued_[node] != 0; }

private:
    struct Outgoing {
        uint8_t node;
        wire::Bytes telegram;
    };

    void exchange();
    void deliver(const Outgoing& outgoing);
    wire::View frame_of(uint8_t node) const override;
    wire::View report_of(uint8_t node, uint8_t channel) const override;

    wire::Bytes outputs_;
    wire::Bytes inputs_;
    wire::Bytes broadcast_;
    std::vector<std::unique_ptr<Station>> stations_;
    std::array<Station*, 256> by_node_{};
    std::vector<Outgoing> outgoing_;
    std::array<uint8_t, 256> queued_{};
    uint32_t cycle_count_ = 0;
    Timer timer_{[this] { exchange(); }};
};

}  // namespace sim
