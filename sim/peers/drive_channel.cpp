// Hands a channel's requests to its parts, and runs them each cycle.
#include "sim/peers/drive_channel.h"

#include <bit>

namespace sim {
namespace {

using namespace wire;

constexpr uint16_t kStartSequence = 752;
constexpr uint16_t kStartVirtualSequence = 636;
constexpr uint16_t kFirstUnusedId = 0xF800;

constexpr uint32_t kInputBits = 0x3F;
constexpr uint32_t kTraceEventBit = 1U << 6;
constexpr uint32_t kVirtualSequenceEndBit = 1U << 7;
constexpr uint32_t kSequenceEndBit = 1U << 13;
constexpr uint32_t kSimulationBit = 1U << 25;

/// In front of a block that names its own index: the index, the length and six spare bytes.
constexpr size_t kIndexedHeaderSize = 12;
/// A parameter ID and four bytes. One with ID 0 holds two more bytes for the record before it.
constexpr size_t kSequenceRecordSize = 6;

}  // namespace

Answer DriveChannel::serve(const Request& request) {
    if (request.id == 0 || request.id >= kFirstUnusedId) return refusal(error::kInvalidParameter);
    if (request.write && request.id == par::kCamWithIndex) return open_indexed_block(par::kCam, request);
    if (request.write && request.id == par::kSequenceWithIndex) return open_indexed_block(par::kSequence, request);
    if (const auto declared = parameters.declaration(request.id); declared.block) {
        return serve_block(request, declared.fixed_length);
    }

    const std::optional<Answer> answer = serve_subjects(request);
    if (answer && answer->error != 0) return *answer;
    if (!request.write && answer) return *answer;

    // All roads leave six bytes, so that a value does not show how it came.
    Bytes value = request.write ? request.data : parameters.bytes(request.id);
    value.resize(kCyclicDataSize);
    if (!request.write) return {.data = std::move(value)};
    parameters.set_bytes(request.id, std::move(value));
    return done();
}

std::optional<Answer> DriveChannel::serve_subjects(const Request& request) {
    if (auto answer = axis.serve(request)) return answer;
    if (auto answer = virtual_axis.serve(request)) return answer;
    if (auto answer = trace.serve(request, blocks, *this, cycle_us_)) return answer;
    if (auto answer = coupling.serve(request, parameters)) return answer;
    if (auto answer = setup.serve(request)) return answer;
    if (request.id == par::kCycleCount) return read_only(request, cycle_count_);
    if (!request.write) return std::nullopt;

    const auto word = request.value<uint16_t>();
    switch (request.id) {
        case kStartSequence: return start_sequence(sequence_, word);
        case kStartVirtualSequence: return start_sequence(virtual_sequence_, word);
        case par::kSimulation: simulating_ = word != command::kSwitchOff && word != 0; return done();
        case par::kForceInputs: digital_inputs = request.value<uint8_t>(); return done();
        default: return std::nullopt;
    }
}

Answer DriveChannel::serve_block(const Request& request, uint32_t fixed_length) {
    const uint16_t id = request.id;
    if (!request.write) {
        const Bytes* block = parameters.find(id);
        if (block == nullptr && fixed_length == 0) return refusal(error::kNoSuchBlock);
        return blocks.open_read(id, block != nullptr ? *block : Bytes(fixed_length));
    }
    const auto length = request.value<uint32_t>();
    if (fixed_length != 0 && length != fixed_length) return refusal(error::kBadValue, length);
    return blocks.open_write(length, [this, id, index = parameters.current_index(id)](Bytes block) {
        parameters.set_bytes(id, std::move(block), index);
    });
}

Answer DriveChannel::open_indexed_block(uint16_t id, const Request& request) {
    if (request.data.size() < kIndexedHeaderSize) return refusal(error::kBadValue);
    // The first segment is a transfer's beginning by itself, so what an earlier one left open is dropped.
    blocks.abort_write();
    const ParameterStore::Index index{request.value<uint16_t>(), 0};
    return blocks.open_write(
        request.value<uint32_t>(sizeof(uint16_t)),
        [this, id, index](Bytes block) { parameters.set_bytes(id, std::move(block), index); },
        View(request.data).subspan(kIndexedHeaderSize));
}

Answer DriveChannel::start_sequence(Sequence& sequence, uint16_t index) {
    const Bytes* records = parameters.find(par::kSequence, ParameterStore::Index{index, 0});
    if (records == nullptr) return refusal(error::kNoSuchBlock, index);
    if (sequence.running()) return refusal(error::kBusy);
    sequence = Sequence{.records = *records};
    return done();
}

void DriveChannel::step_sequence(Sequence& sequence, Axis& owner) {
    const View rest = View(sequence.records).subspan(sequence.offset);
    Request write{.id = get<uint16_t>(rest), .write = true, .road = Road::Sequence};
    write.data = pack(get<uint32_t>(rest, sizeof(uint16_t)));
    sequence.offset += kSequenceRecordSize;
    if (sequence.running() && get<uint16_t>(rest, kSequenceRecordSize) == 0) {
        append(write.data, get<uint16_t>(rest, kSequenceRecordSize + sizeof(uint16_t)));
        sequence.offset += kSequenceRecordSize;
    }

    const uint32_t index = sequence.index++;
    if (serve(write).error != 0) {
        sequence = Sequence{};
        owner.raise_error(error::kSequenceWriteFailed, index);
    } else {
        sequence.ended = !sequence.running();
    }
}

void DriveChannel::advance(CycleTime time, DriveTrace::NetworkBits bits, const Bus* bus) {
    cycle_us_ = time.cycle_us;
    ++cycle_count_;
    if (sequence_.running()) step_sequence(sequence_, axis);
    if (virtual_sequence_.running()) step_sequence(virtual_sequence_, virtual_axis);
    if (coupling.active() && bus != nullptr) coupling.receive(*bus);
    axis.advance(time.cycle_us);
    virtual_axis.advance(time.cycle_us);
    setup.advance(time.cycle_us);
    if (trace.active()) trace.advance(time.now_us, bits, *this);
}

uint32_t DriveChannel::status() const {
    return axis.status() | virtual_axis.status() | (digital_inputs & kInputBits) | forced_status |
           (trace.event_seen() ? kTraceEventBit : 0) | (sequence_.ended ? kSequenceEndBit : 0) |
           (virtual_sequence_.ended ? kVirtualSequenceEndBit : 0) | (simulating_ ? kSimulationBit : 0);
}

void DriveChannel::report(uint8_t* frame) const {
    const auto monitor = [](uint8_t* to, const Axis& of) {
        put(to, of.position());
        put(to + sizeof(int32_t), of.speed());
    };
    monitor(frame + frame::kAxisMonitor, axis);
    monitor(frame + frame::kVirtualMonitor, virtual_axis);
    std::ranges::copy(user_data_to_send, frame + frame::kReportUserData);
    if (!coupling.active()) return;

    uint8_t* slot = frame + frame::kFirstSendSlot;
    for (const uint16_t id : coupling.sent()) {
        put(slot, id != 0 ? raw_value({.id = id}) : uint64_t{0});
        slot += frame::kSendSlotSize;
    }
}

uint64_t DriveChannel::raw_value(const TracePoint& point) const {
    switch (point.id) {
        case 0: return memory.contains(point.address) ? memory.at(point.address) : 0;
        case par::kPosition: return static_cast<uint32_t>(axis.position());
        case par::kSpeed: return std::bit_cast<uint32_t>(axis.speed());
        case par::kVirtualPosition: return static_cast<uint32_t>(virtual_axis.position());
        case par::kVirtualSpeed: return std::bit_cast<uint32_t>(virtual_axis.speed());
        case par::kCycleCount: return cycle_count_;
        default: return coupling.value_of(point.id).value_or(parameters.get<uint64_t>(point.id));
    }
}

void DriveChannel::restart() {
    parameters.clear();
    axis.restart();
    virtual_axis.restart();
    blocks = {};
    trace = {};
    coupling = {};
    setup.restart();
    sequence_ = virtual_sequence_ = Sequence{};
    cycle_count_ = 0;
    simulating_ = false;
}

}  // namespace sim
