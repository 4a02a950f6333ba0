// The exchange of frames and telegrams on one interface.
#include "sim/peers/network.h"

#include <stdexcept>

#include "sim/kernel/clock.h"

namespace sim {
namespace {

using namespace wire;

constexpr uint8_t kLastStation = 253;
constexpr uint32_t kNodeStatusCyclicLoader = 1;

/// Where the blocks of the fixed layout begin; the last number is the end.
constexpr size_t kOutputBlocks[] = {0, 12, 32};
// Neighbouring numbers give a block's start and length: input block 2 starts at 12 and has 16 - 12
// = 4 bytes.
constexpr size_t kInputBlocks[] = {0, 12, 16, 32, 52, 60, 68, 76};

bool is_input(const PdoMapping::Entry& entry) {
    return entry.object >= PdoMapping::kFirstInputObject;
}

template <typename Run>
void add_run(std::vector<Run>& runs, Run run) {
    // Joins two runs only if they touch on both sides. A channel's output blocks of 12 and 20
    // bytes in the fixed layout so become one copy of 32.
    if (!runs.empty() && runs.back().in_drive + runs.back().length == run.in_drive &&
        runs.back().in_frame + runs.back().length == run.in_frame) {
        runs.back().length += run.length;
    } else {
        runs.push_back(run);
    }
}

}  // namespace

uint32_t coming_network_time() {
    // The moments of an exchange lie 1 to 3 ns ahead of the cycle, when the clock still counts the
    // microsecond before it: 1999 for a cycle that starts at 2000.
    return service<Clock>().microseconds() + 1;
}

PdoMapping PdoMapping::fixed(size_t channels) {
    return packed(channels, [](const Entry&) { return true; });
}

PdoMapping PdoMapping::packed(size_t channels, const std::function<bool(const Entry&)>& keep) {
    PdoMapping mapping;
    const auto add_direction = [&](uint16_t first_object, std::span<const size_t> starts) {
        uint16_t offset = 0;
        for (size_t channel = 0; channel < channels; ++channel) {
            for (size_t block = 1; block < starts.size(); ++block) {
                const Entry entry{static_cast<uint16_t>(first_object + channel), static_cast<uint16_t>(block), offset,
                                  static_cast<uint16_t>(starts[block] - starts[block - 1])};
                // A refused block does not advance the offset, so the next one takes its place:
                // without output block 1 of channel 0, block 2 moves from 12 to 0. `keep` sees the
                // offset that the entry would get.
                if (!keep(entry)) continue;
                mapping.entries.push_back(entry);
                offset += entry.length;
            }
        }
    };
    add_direction(kFirstOutputObject, kOutputBlocks);
    add_direction(kFirstInputObject, kInputBlocks);
    return mapping;
}

// `design` is declared before `drive` and thus is complete when the drive is built from it. The
// runs gathered here are raw pointers into the drive and the frames, so a station must stay at its
// address.
Station::Station(StationDesign station_design, std::span<uint8_t> output_frame, std::span<uint8_t> input_frame)
    : design(std::move(station_design)), drive(design.drive), output(output_frame), input(input_frame) {
    const PdoMapping mapping = design.mapping.value_or(PdoMapping::fixed(drive.channel_count()));
    for (const PdoMapping::Entry& entry : mapping.entries) {
        // Both object ranges start at a multiple of 16, so the low four bits are the channel:
        // 0x2031 is channel 1.
        const size_t channel = entry.object & 0x0F;
        const auto starts = is_input(entry) ? std::span<const size_t>(kInputBlocks) : kOutputBlocks;
        // A drive sends and takes what it has, whatever the project maps.
        if (channel >= drive.channel_count() || entry.block == 0 || entry.block >= starts.size()) continue;
        const size_t start = starts[entry.block - 1];
        // A mapped length beyond the block is cut, lest it run into the next one: 64 bytes asked
        // of output block 2 become 32 - 12 = 20. A shorter entry copies just the start of its
        // block.
        const size_t length = std::min<size_t>(entry.length, starts[entry.block] - start);
        if (entry.offset + length > kFrameSize) continue;
        if (is_input(entry)) {
            add_run(inputs_, {&drive.report(channel)[start], &input[entry.offset], length});
        } else {
            add_run(outputs_, {&drive.command(channel)[start], &output[entry.offset], length});
        }
    }
}

pl::NodeState Station::state() const {
    if (forced_state) return *forced_state;
    if (!drive.plugged() || drive.state() == ServoDrive::State::Off) return pl::NodeState::Silent;
    if (!drive.reachable()) return pl::NodeState::Identifying;
    return drive.cyclic() ? pl::NodeState::Cyclic : pl::NodeState::Acyclic;
}

uint32_t Station::status() const {
    if (!drive.reachable()) return pl::kNodeStatusUnknown;
    return drive.design.boot_loader_is_cyclic ? kNodeStatusCyclicLoader : pl::kNodeStatusAcyclicLoader;
}

void Station::cycle(CycleTime time, bool its_turn, const Bus& bus) {
    // Commands go in before the drive's cycle and reports come out after it, so one exchange
    // carries both. Out of turn the drive still runs and its acyclic answers are still fetched,
    // but its frames stay as they were.
    if (its_turn) {
        for (const auto& run : outputs_) std::memcpy(run.in_drive, run.in_frame, run.length);
    }
    drive.cycle(time, bus);
    while (auto answer = drive.take_answer()) received.push_back(std::move(*answer));
    // Asked after the drive's cycle, so a change of state within it counts at once. While the
    // drive is not cyclic, the input frame and `frame_time` keep their last contents.
    if (!its_turn || !drive.cyclic()) return;
    for (const auto& run : inputs_) std::memcpy(run.in_frame, run.in_drive, run.length);
    frame_time = time.now_us;
}

Network::Network(NetworkDesign network_design, uint8_t bus_number)
    : design(std::move(network_design)),
      bus(bus_number),
      outputs_(kLastStation * Station::kFrameSize),
      inputs_(kLastStation * Station::kFrameSize),
      broadcast_(design.broadcast_offset + design.broadcast_size) {
    const Duration cycle = std::chrono::microseconds(design.cycle_us);
    // Nothing but this timer calls exchange(). With a cycle time of 0 queued telegrams therefore
    // stay where they are, and send() refuses the ninth to a node.
    if (design.cycle_us != 0) timer_.start_every(cycle, cycle - kExchangeLead);
}

Station& Network::add_station(StationDesign station_design) {
    const uint8_t node = station_design.node;
    if (node == 0 || node > kLastStation || find(node) != nullptr) {
        throw std::invalid_argument("not a free node: " + station_name(node));
    }
    const auto frame = [node](Bytes& image) {
        // Nodes count from 1: node 3 has the 384 bytes from 768 on.
        return std::span(image).subspan((node - 1) * Station::kFrameSize, Station::kFrameSize);
    };
    stations_.push_back(std::make_unique<Station>(std::move(station_design), frame(outputs_), frame(inputs_)));
    by_node_[node] = stations_.back().get();
    return *stations_.back();
}

Station& Network::station(uint8_t node) const {
    if (find(node) == nullptr) throw std::out_of_range("no station " + station_name(node));
    return *find(node);
}

pl::NodeState Network::node_state(uint8_t node) const {
    if (find(node) == nullptr) return pl::NodeState::NotConfigured;
    return state == pl::InterfaceState::Running ? find(node)->state() : pl::NodeState::Silent;
}

bool Network::send(uint8_t node, View telegram) {
    // The limit holds for each node between two exchanges. Whether the node exists is not asked
    // here; deliver() drops a telegram that finds no station.
    if (queued_[node] == kQueueLength) return false;
    ++queued_[node];
    outgoing_.push_back({node, Bytes(telegram.begin(), telegram.end())});
    return true;
}

void Network::exchange() {
    const bool running = state == pl::InterfaceState::Running;
    // Telegrams arrive before the drives' cycles below, so a drive has them in the same exchange.
    // If the interface is not running they are discarded, yet the counts still return to zero and
    // senders are not blocked.
    for (const Outgoing& outgoing : outgoing_) {
        queued_[outgoing.node] = 0;
        if (running) deliver(outgoing);
    }
    outgoing_.clear();
    if (!running) return;

    const CycleTime time{coming_network_time(), design.cycle_us};
    ++cycle_count_;
    for (const auto& station : stations_) {
        // Multiplexed stations take turns by node number. With a prescale of 4, node 1 has its
        // turn at counts 3 and 7, node 2 at 2 and 6; nodes 1 and 5 share theirs.
        const bool its_turn = !station->design.multiplexed || design.mux_prescale <= 1 ||
                              (cycle_count_ + station->design.node) % design.mux_prescale == 0;
        // Stations run in the order they were added. What a drive reads from the bus during its
        // cycle is thus new for stations before it and one cycle old for those behind it.
        station->cycle(time, its_turn, *this);
    }
}

void Network::deliver(const Outgoing& outgoing) {
    if (outgoing.node == pl::kBroadcastNode) {
        ++broadcast_count;
        for (const auto& station : stations_) station->drive.receive(outgoing.telegram, Road::Broadcast);
    } else if (Station* station = find(outgoing.node)) {
        station->drive.receive(outgoing.telegram);
    }
}

View Network::frame_of(uint8_t node) const {
    if (node == pl::kManagingNode) return broadcast_;
    return find(node) != nullptr ? View(find(node)->input) : View{};
}

// Taken from the drive itself and not from its frame, so neither the mapping nor a multiplexed
// station's turn limits it.
View Network::report_of(uint8_t node, uint8_t channel) const {
    const Station* sender = find(node);
    if (sender == nullptr || !sender->drive.cyclic() || channel >= sender->drive.channel_count()) return {};
    return sender->drive.report(channel);
}

}  // namespace sim
