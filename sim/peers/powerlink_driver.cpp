// Names, idents, actions and channels of the POWERLINK driver.
#include "sim/peers/powerlink_driver.h"

#include <charconv>

#include "sim/kernel/config.h"

namespace sim {
namespace {

// An ident is one of these, plus a bus and a node or a channel's position.
constexpr uint32_t kPlaceIdent = 0x51000000;
constexpr uint32_t kChannelHandle = 0x52000000;
// The top byte tells the two kinds apart; the lower 24 bits hold the bus and node, or the
// position.
constexpr uint32_t kKindMask = 0xFF000000;

constexpr uint32_t kAsyncMtu = 300;
constexpr std::string_view kBroadcastArea = "KRX10_MC_BROADCAST";

/// Takes a name apart from the left.
struct Scanner {
    std::string_view rest;

    // Consumes the text only on a match, so callers can try one prefix after another on the same
    // scanner.
    bool skip(std::string_view text) {
        const bool found = rest.starts_with(text);
        if (found) rest.remove_prefix(text.size());
        return found;
    }

    template <typename Number>
    bool number(Number& value) {
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        const auto digits = static_cast<size_t>(end - rest.data());
        // Each number has one spelling: "0" passes, "05" does not. A number too large for its
        // type, such as 256 for a node, fails as well. After a failure `rest` is unchanged, but
        // `value` may already be overwritten.
        if (error != std::errc{} || (digits > 1 && rest.front() == '0')) return false;
        rest.remove_prefix(digits);
        return true;
    }
};

/// Runs `work` on the caller's record, if that has the right size.
template <typename Record, typename Work>
pl::Status with(std::span<uint8_t> bytes, const Work& work) {
    if (bytes.size() != sizeof(Record)) return pl::kBadArgument;
    // Works on a copy, so the caller's bytes need not be aligned for the record. The copy is
    // written back whatever the status, so changes made before an error reach the caller too.
    auto record = wire::get<Record>(bytes);
    const pl::Status status = work(record);
    wire::put(bytes.data(), record);
    return status;
}

// The type of `value` fixes the size that the caller's record must have: exactly four bytes for a
// uint32_t.
template <typename Record>
pl::Status answer(std::span<uint8_t> bytes, const Record& value) {
    return with<Record>(bytes, [&](Record& record) {
        record = value;
        return pl::kOk;
    });
}

pl::Status describe(pl::PdoQuery& query, uint32_t offset, uint32_t length, pl::Access access, uint8_t node) {
    // Queries count in bits, the design in bytes: a broadcast area at 16 with 120 bytes is
    // reported as 128 and 960.
    query.bit_offset = offset * 8;
    query.bit_length = length * 8;
    query.access = access;
    query.node = node;
    return pl::kOk;
}

pl::Status describe_task_class(const NetworkDesign& design, pl::TaskClassInfo& info) {
    if (info.task_class < TC_FIRST || info.task_class > TC_LAST) return pl::kBadArgument;
    const uint32_t cycle =
        to_microseconds(config().task_classes[static_cast<size_t>(info.task_class - TC_FIRST)].cycle);
    // The caller's task class is carried over, since the assignment replaces the whole record.
    // Outputs reach the wire at the end of the task class's cycle, so that cycle is also the
    // delay: 2000 us with a jitter of 50 gives output times from 2000 to 2050.
    info = {.task_class = info.task_class,
            .synchron = 1,
            .sys_cycle = to_microseconds(config().system_tick),
            .pl_cycle = design.cycle_us,
            .tc_cycle = cycle,
            .tc_outdelay = cycle,
            .tc_tolerance = design.task_class_tolerance_us,
            .max_skew = static_cast<int32_t>(design.output_jitter_us),
            .min_out_time = cycle,
            .max_out_time = cycle + design.output_jitter_us};
    return pl::kOk;
}

pl::Status interface_action(const NetworkDesign& design, pl::Action action, std::span<uint8_t> record) {
    switch (action) {
        case pl::Action::GetFirmwareVersion: return answer(record, design.firmware_version);
        case pl::Action::GetMuxPrescale: return answer(record, design.mux_prescale);
        case pl::Action::GetProtocolVersion: return answer(record, design.protocol_version);
        case pl::Action::GetInterfaceParameters:
            return answer(record, pl::InterfaceParameters{.node = pl::kManagingNode,
                                                          .cycle_time_us = design.cycle_us,
                                                          .async_mtu = kAsyncMtu,
                                                          .output_task_class = design.output_task_class});
        case pl::Action::GetTaskClassInfo:
            return with<pl::TaskClassInfo>(record, [&](auto& info) { return describe_task_class(design, info); });
        default: return pl::kBadHandle;
    }
}

}  // namespace

Network& PowerlinkDriver::add_network(NetworkDesign design) {
    // Buses are numbered from 1 in the order they are added. Networks are held by pointer, so the
    // reference returned here outlives growth of the list.
    const auto bus_number = static_cast<uint8_t>(networks_.size() + 1);
    return *networks_.emplace_back(std::make_unique<Network>(std::move(design), bus_number));
}

Network* PowerlinkDriver::bus(uint32_t number) const {
    return number >= 1 && number <= networks_.size() ? networks_[number - 1].get() : nullptr;
}

PowerlinkDriver::Place PowerlinkDriver::by_device_name(const char* name) const {
    for (const auto& network : networks_) {
        Scanner text{name != nullptr ? name : ""};
        uint8_t node = 0;
        if (!text.skip(network->design.name)) continue;
        // For a network "IF3", "IF3" itself gives node 0, and "IF3.ST5.SS1" gives node 5 with the
        // suffix ".SS1". Neither the station's existence nor the suffix is checked; that is left
        // to the callers.
        if (text.rest.empty() || (text.skip(".ST") && text.number(node))) return {network.get(), node, text.rest};
    }
    return {};
}

PowerlinkDriver::Place PowerlinkDriver::by_ident(uint32_t ident) const {
    if ((ident & kKindMask) != kPlaceIdent) return {};
    // 0x51000105 is bus 1, node 5. A bus number that is not in use leaves the network null, which
    // callers take as an unknown ident.
    return {bus((ident & ~kKindMask) >> 8), static_cast<uint8_t>(ident)};
}

pl::Status PowerlinkDriver::create_variable(const char* name, void* memory, int8_t task_class, uint32_t& handle) {
    // A result set for this name is returned as it stands, before the name is even parsed, and no
    // variable is made.
    if (name_results.contains(name)) return name_results[name];
    ChannelVariables::Variable variable{
        .name = name, .task_class = task_class, .memory = static_cast<uint8_t*>(memory)};
    if (const pl::Status status = resolve(name, variable); status != pl::kOk) return status;
    const uint32_t created = variables.add(std::move(variable));
    if (created == 0) return pl::kBadArgument;
    handle = created;
    return pl::kOk;
}

// Takes names such as "%IBPL1.5.32:SINT[4]", four bytes from offset 32 of the input frame of node
// 5 on bus 1. "%QBPL" writes to the output frame, "%RBPL" reads the same frame back.
// "%IDPL1.5.NETTIME" is the time of the node's last input frame.
pl::Status PowerlinkDriver::resolve(const char* name, ChannelVariables::Variable& variable) {
    Scanner text{name};
    // Stands for the two time variables; the others overwrite it with the length in their name.
    variable.length = sizeof(uint32_t);
    if (text.rest == "%ID.SYSTIME") {
        variable.image = variables.system_time();
        return pl::kOk;
    }

    const bool time = text.skip("%IDPL");
    const bool input = time || text.skip("%IBPL");
    // A prefix is tried only if none before it matched, as a match has already been taken off the
    // text.
    variable.output = !input && text.skip("%QBPL");
    if (!input && !variable.output && !text.skip("%RBPL")) return pl::kBadArgument;
    uint32_t bus_number = 0;
    uint8_t node = 0;
    if (!(text.number(bus_number) && text.skip(".") && text.number(node) && text.skip("."))) return pl::kBadArgument;
    const Place place{bus(bus_number), node};
    // For outputs and their read-back the managing node means the broadcast area, which needs no
    // station. An input always needs one.
    const bool broadcast = place.network != nullptr && node == pl::kManagingNode && !input;
    if (place.station() == nullptr && !broadcast) return pl::kUnknownDevice;
    if (time) {
        // Points at the station's own field, so the variable follows each new frame without
        // another lookup.
        variable.image = reinterpret_cast<uint8_t*>(&place.station()->frame_time);
        return text.rest == "NETTIME" ? pl::kOk : pl::kBadArgument;
    }

    size_t offset = 0;
    if (!(text.number(offset) && text.skip(":SINT[") && text.number(variable.length) && text.rest == "]") ||
        variable.length == 0) {
        return pl::kBadArgument;
    }
    const std::span<uint8_t> frame = broadcast ? place.network->broadcast_frame()
                                     : input   ? place.station()->input
                                               : place.station()->output;
    // The offset is tested first, so the subtraction cannot wrap. In a frame of 384 bytes, offset
    // 380 leaves room for 4 bytes, and a length of 8 is refused.
    if (offset > frame.size() || variable.length > frame.size() - offset) return pl::kOutsideImage;
    variable.image = frame.data() + offset;
    return pl::kOk;
}

uint32_t PowerlinkDriver::state(uint32_t ident) {
    // Takes handles of open channels as well as idents of places. A parameter channel stays
    // pending until the next exchange empties the node's queue, even if another channel to that
    // node sent the telegram.
    if (const Channel* acyclic = channel(ident)) {
        return acyclic->service == pl::kParameterService && acyclic->network->sending_to(acyclic->node)
                   ? pl::kSendPending
                   : 0;
    }
    const Place place = by_ident(ident);
    if (place.network == nullptr) return pl::kWrongIdent;
    if (place.node == 0) return static_cast<uint32_t>(place.network->state);
    return static_cast<uint32_t>(place.network->node_state(place.node));
}

pl::Status PowerlinkDriver::action(uint32_t ident, pl::Action action, std::span<uint8_t> record) {
    if (action_results.contains(action)) return action_results[action];
    // These four find their device by the name in the record, so the ident is not looked at. The
    // other actions need a valid one.
    switch (action) {
        case pl::Action::GetIdent: return with<pl::NameQuery>(record, [&](auto& query) { return find_ident(query); });
        case pl::Action::GetPdoInfoByName:
            return with<pl::PdoQuery>(record, [&](auto& query) { return find_entry(query); });
        case pl::Action::GetPdoInfoByObject:
            return with<pl::PdoQuery>(record, [&](auto& query) { return find_object(query); });
        case pl::Action::DeviceToBusNumber:
            return with<pl::NameQuery>(record, [&](pl::NameQuery& query) {
                const Place named = by_device_name(query.name);
                // Only an interface has a bus number to give, so a station's name is refused here.
                if (named.network == nullptr || named.node != 0) return pl::kUnknownDevice;
                query.result = named.network->bus;
                return pl::kOk;
            });
        default: break;
    }
    const Place place = by_ident(ident);
    if (place.network == nullptr) return pl::kBadHandle;
    if (place.node == 0) return interface_action(place.network->design, action, record);
    return node_action(*place.network, place.node, action, record);
}

pl::Status PowerlinkDriver::node_action(Network& network, uint8_t node, pl::Action action, std::span<uint8_t> record) {
    const Station* station = network.find(node);
    if (station == nullptr) return pl::kUnknownDevice;
    switch (action) {
        case pl::Action::GetStationFlags:
            return answer(record, station->design.multiplexed ? pl::kStationMultiplexed : 0U);
        case pl::Action::GetNodeStatus: return answer(record, station->status());
        // Empties what the tree holds for this station, so that the components entered by the
        // PnpPlugged calls after it start from nothing.
        case pl::Action::PnpPrepare: tree.stations[network.station_name(node)].clear(); return pl::kOk;
        case pl::Action::PnpPlugged:
            return with<hwtree::Component>(record, [&](const hwtree::Component& component) {
                return tree.enter(network.station_name(node), component) ? pl::kOk : pl::kBadHandle;
            });
        default: return pl::kBadHandle;
    }
}

pl::Status PowerlinkDriver::find_ident(pl::NameQuery& query) const {
    Place place = by_device_name(query.name);
    // A device name counts only if it is exactly that of an existing station. Everything else, an
    // interface's name included, has to pass as "PL1" or "PL1/5".
    if (place.station() == nullptr || !place.suffix.empty()) {
        Scanner text{query.name != nullptr ? query.name : ""};
        uint32_t bus_number = 0;
        uint8_t node = 0;
        // Without a slash the node stays 0, which stands for the interface; behind a slash a
        // number is required. The node need not exist: "PL1/77" yields 0x5100014D all the same.
        const bool well_formed = text.skip("PL") && text.number(bus_number) && (!text.skip("/") || text.number(node));
        place = {well_formed && text.rest.empty() ? bus(bus_number) : nullptr, node};
    }
    if (place.network == nullptr) return pl::kUnknownDevice;
    query.result = kPlaceIdent | uint32_t{place.network->bus} << 8 | place.node;
    return pl::kOk;
}

pl::Status PowerlinkDriver::find_entry(pl::PdoQuery& query) const {
    const Place place = by_device_name(query.device);
    if (place.network == nullptr) return pl::kUnknownDevice;
    if (query.entry == nullptr) return pl::kBadArgument;
    if (place.node == 0) {
        const NetworkDesign& design = place.network->design;
        // An interface has just this one entry, and a broadcast size of 0 takes it away.
        if (query.entry != kBroadcastArea || design.broadcast_size == 0) return pl::kNotMapped;
        return describe(query, design.broadcast_offset, design.broadcast_size, design.broadcast_access,
                        pl::kManagingNode);
    }
    if (place.station() == nullptr) return pl::kStationNotActive;
    for (const NamedEntry& entry : place.station()->design.named_entries) {
        // Name and suffix must both match: an entry with the suffix ".SS1" is found through
        // "IF3.ST5.SS1" but not through "IF3.ST5".
        if (entry.suffix == place.suffix && entry.name == query.entry) {
            return describe(query, entry.offset, entry.length, entry.access, place.node);
        }
    }
    return pl::kNotMapped;
}

pl::Status PowerlinkDriver::find_object(pl::PdoQuery& query) const {
    const Place place = by_device_name(query.device);
    const Station* station = place.station();
    if (station == nullptr || !station->design.active) return pl::kStationNotActive;
    if (!station->design.mapping) return pl::kNoPdoMapping;
    // Index 0 merely asks whether the station has a mapping; the query's other fields stay as they
    // were.
    if (query.index == 0) return pl::kOk;
    for (const PdoMapping::Entry& entry : station->design.mapping->entries) {
        // Object 0x2031 with sub-index 2 is input block 2 of channel 1. If the mapping equals the
        // fixed layout, it lies at 76 + 12 = 88 with 4 bytes, reported as bits 704 and 32.
        if (entry.object != query.index || entry.block != query.sub_index) continue;
        const bool input = entry.object >= PdoMapping::kFirstInputObject;
        return describe(query, entry.offset, entry.length, input ? pl::Access::Input : pl::Access::Output, place.node);
    }
    return pl::kNotMapped;
}

pl::Status PowerlinkDriver::open(const char* name, uint32_t mode, uint32_t& handle) {
    if (name_results.contains(name)) return name_results[name];
    Channel opened{.name = name, .mode = mode, .open = true};
    Scanner text{name};
    uint32_t bus_number = 0;
    // The form is "PL", bus, node and service, parted by slashes, with nothing behind. Only the
    // bus must exist; a missing node shows later, when nothing is ever received from it.
    if (!(text.skip("PL") && text.number(bus_number) && text.skip("/") && text.number(opened.node) && text.skip("/") &&
          text.number(opened.service) && text.rest.empty()) ||
        (opened.service != pl::kParameterService && opened.service != pl::kErrorService)) {
        return pl::kBadArgument;
    }
    opened.network = bus(bus_number);
    if (opened.network == nullptr) return pl::kUnknownDevice;

    // A name opened before gets its old position and so the same handle, with the record replaced.
    // A new name gets the position behind the last, for which the list grows by one; that may move
    // the channels, so pointers from channel() must not be kept across an open().
    const auto position =
        static_cast<size_t>(std::ranges::find(channels, opened.name, &Channel::name) - channels.begin());
    channels.resize(std::max(channels.size(), position + 1));
    channels[position] = std::move(opened);
    handle = kChannelHandle | position;
    return pl::kOk;
}

PowerlinkDriver::Channel* PowerlinkDriver::channel(uint32_t handle) {
    // A handle below kChannelHandle wraps to a large position and fails the size test, so a
    // place's ident such as 0x51000105 is not mistaken for a channel.
    const uint32_t position = handle - kChannelHandle;
    return position < channels.size() && channels[position].open ? &channels[position] : nullptr;
}

pl::Status PowerlinkDriver::write(uint32_t handle, wire::View telegram) {
    const Channel* acyclic = channel(handle);
    if (acyclic == nullptr) return pl::kBadHandle;
    if (telegram.empty() || telegram.size() > pl::kMaxTelegramSize) return pl::kBadArgument;
    // Error telegrams are recorded at once and take no part in the queue, so this service is never
    // busy.
    if (acyclic->service == pl::kErrorService) {
        acyclic->network->error_telegrams.emplace_back(telegram.begin(), telegram.end());
        return pl::kOk;
    }
    return acyclic->network->send(acyclic->node, telegram) ? pl::kOk : pl::kChannelBusy;
}

pl::Status PowerlinkDriver::read(uint32_t handle, std::span<uint8_t> buffer, uint32_t& received) {
    const Channel* acyclic = channel(handle);
    if (acyclic == nullptr) return pl::kBadHandle;
    // Answers belong to the station, not the channel: of two channels open to one node, the first
    // to read gets the telegram. The error service has nothing to read.
    Station* station = acyclic->service == pl::kParameterService ? acyclic->network->find(acyclic->node) : nullptr;
    if (station == nullptr || station->received.empty()) return pl::kNothingReceived;
    const wire::Bytes& telegram = station->received.front();
    // Each call hands out one telegram, the oldest. A smaller buffer receives its beginning, and
    // the remainder goes with the pop below, which has to follow the copy because `telegram`
    // refers to the queue's front.
    received = std::min(telegram.size(), buffer.size());
    std::copy_n(telegram.begin(), received, buffer.begin());
    station->received.pop_front();
    return pl::kOk;
}

pl::Status PowerlinkDriver::node_info(const char* station_name, pl::NodeInfo& info) const {
    const Place place = by_device_name(station_name);
    const Station* station = place.station();
    if (station == nullptr || !place.suffix.empty()) return pl::kUnknownDevice;
    // Outputs are given as an address, inputs as a place in an image. Images count from 0 where
    // buses count from 1. The offset is a difference of pointers, valid because the station's
    // frame lies within the network's input image: 768 for node 3.
    info = {.output = station->output.data(),
            .output_size = station->output.size(),
            .input_image = place.network->bus - 1U,
            .input_offset = static_cast<uint32_t>(station->input.data() - place.network->input_image().data()),
            .input_size = station->input.size()};
    return pl::kOk;
}

}  // namespace sim
