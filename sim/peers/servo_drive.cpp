// The drive's boot states and its two kinds of telegram.
#include "sim/peers/servo_drive.h"

#include <utility>

namespace sim {
namespace {

using namespace wire;

namespace acyclic {
// A header of four bytes comes first and the data take the rest, so an acyclic telegram may have
// any length from four up.
constexpr size_t kCounter = 0;
constexpr size_t kKind = 1;  ///< The low nibble is 1 for a write, the high one is the channel.
constexpr size_t kId = 2;
constexpr size_t kData = 4;
}  // namespace acyclic

namespace cyclic {
// Here the data have a fixed size, and the kind and counter stand behind them. A changed counter
// is what marks a new request.
constexpr size_t kId = 0;
constexpr size_t kData = 2;
constexpr size_t kKind = 10;
constexpr size_t kCounter = 11;
constexpr uint8_t kWrite = 1U << 0;
constexpr uint8_t kTraceStart = 1U << 6;
constexpr uint8_t kTraceTrigger = 1U << 7;
}  // namespace cyclic

constexpr uint16_t kBootLoaderState = 16;
constexpr uint16_t kSystemState = 32;
constexpr uint16_t kStartSystemKey = 24;

constexpr uint32_t kSynchronousBit = 1U << 20;

// Of the general status.
constexpr uint32_t kInStep = 0x01;
constexpr uint32_t kStillInitialising = 0x30;

/// The parameter ID and the data, as both telegrams carry them.
Bytes body_of(const Request& request, const Answer& answer) {
    // An error answer carries par::kErrorAnswer in place of the requested ID, so the ID alone
    // tells the two apart.
    if (answer.error != 0) return pack(par::kErrorAnswer, answer.error, answer.info);
    Bytes body = pack(request.id);
    body.insert(body.end(), answer.data.begin(), answer.data.end());
    return body;
}

bool is_boot_command(uint16_t id) {
    return id == par::kReset || id == par::kStartSystem;
}

}  // namespace

// The argument has been moved from by the time the body runs, so the loop counts the channels of
// the member.
ServoDrive::ServoDrive(DriveDesign drive_design) : design(std::move(drive_design)) {
    for (size_t i = 0; i < design.channel_count(); ++i) ports_.push_back(std::make_unique<Port>());
}

void ServoDrive::unplug() {
    plugged_ = false;
    answers_.clear();
    // The first channel's live-sign time decides for the whole drive. At 0 the axes stay as they
    // are.
    if (parameters().get<uint32_t>(par::kLiveSignTime) == 0) return;
    for (auto& port : ports_) {
        port->channel.axis.switch_off();
        port->channel.virtual_axis.switch_off();
    }
}

void ServoDrive::power_off() {
    enter(State::Off);
    // `enter` leaves the acyclic queue alone, so that the answer to a reset can still go out; a
    // loss of power has to empty it here.
    answers_.clear();
}

void ServoDrive::power_on() {
    // Does nothing unless the drive is off, so a running drive is not restarted. The boot loader
    // follows once `cycle` has counted the restart time.
    if (state_ == State::Off) enter(State::Restarting);
}

void ServoDrive::power_cycle() {
    power_off();
    power_on();
}

void ServoDrive::start_system() {
    // Skips the key and the check for a stored system that `serve_boot` makes for the same step by
    // telegram.
    enter(State::System);
}

// Each change of state restarts both timers and ends open block transfers. Off and Restarting also
// wipe the channels, reports and counters. The comparison below relies on the order of the
// enumerators: states before BootLoader are those in which the drive forgets.
void ServoDrive::enter(State state) {
    state_ = state;
    state_us_ = in_step_us_ = 0;
    for (auto& port : ports_) port->channel.blocks = {};
    if (state >= State::BootLoader) return;

    firmware.restart();
    nameplate_.restart();
    last_request_.clear();
    for (auto& port : ports_) {
        port->channel.restart();
        port->report = {};
        // Without a counter, the request still standing in the frames is taken as old when the
        // drive comes back.
        port->counter.reset();
        // Answers dropped while waiting are noted first, or `answers_later_than` would lose them.
        for (const PendingAnswer& answer : port->answers) note_answer(answer);
        port->answers.clear();
    }
}

void ServoDrive::note_answer(const PendingAnswer& answer) {
    // Asked in cycle 100 and sent in 104 makes 4, which is not late; sent in 105 makes 5, which is
    // stored. The unsigned difference stays right when the cycle count wraps.
    if (const uint32_t cycles = cycle_count_ - answer.asked_cycle; cycles > kLateAnswer)
        late_answers_.push_back(cycles);
}

// Adds the late answers already noted to those still waiting, whose age is taken up to now.
// Shorter waits are not stored, so the count is complete only for arguments from kLateAnswer up.
uint64_t ServoDrive::answers_later_than(uint32_t cycles) const {
    const auto late = [&](uint32_t after) { return after > cycles; };
    auto count = static_cast<uint64_t>(std::ranges::count_if(late_answers_, late));
    for (const auto& port : ports_) {
        count += static_cast<uint64_t>(std::ranges::count_if(
            port->answers, [&](const PendingAnswer& answer) { return late(cycle_count_ - answer.asked_cycle); }));
    }
    return count;
}

std::vector<Request> ServoDrive::requests_for(uint16_t id) const {
    std::vector<Request> found;
    std::ranges::copy_if(requests_, std::back_inserter(found),
                         [id](const Request& request) { return request.id == id; });
    return found;
}

std::vector<uint16_t> ServoDrive::requested_ids() const {
    std::vector<uint16_t> ids;
    for (const Request& request : requests_) ids.push_back(request.id);
    return ids;
}

std::vector<uint16_t> ServoDrive::written_ids() const {
    std::vector<uint16_t> ids;
    for (const Request& request : requests_) {
        if (request.write) ids.push_back(request.id);
    }
    return ids;
}

void ServoDrive::log(const Request& request) {
    if (logging_) requests_.push_back(request);
}

void ServoDrive::receive(View telegram, Road road) {
    if (!reachable() || telegram.size() < acyclic::kData) return;
    const uint8_t kind = telegram[acyclic::kKind];
    // The kind 0x21, for example, is a write to channel 2.
    Request request{.id = get<uint16_t>(telegram, acyclic::kId),
                    .write = (kind & 0x0F) == 1,
                    .channel = static_cast<uint8_t>(kind >> 4),
                    .road = road,
                    .counter = telegram[acyclic::kCounter]};
    if (request.write) request.data.assign(telegram.begin() + acyclic::kData, telegram.end());

    // Faults are taken before logging, since a dropped request must not show in the log.
    const TelegramFaults::Effect fault = faults.take(request);
    if (fault.drop_request) return;
    log(request);
    if (road == Road::Broadcast) {
        // All drives hear it, but only those that were told to expect a module take it.
        if (!fault.answer && state_ == State::BootLoader && channel().blocks.writing()) serve(request);
        return;
    }

    if (!fault.answer && !std::ranges::equal(telegram, last_request_)) {
        // Remembered before serving, because a served reset clears it again; the same telegram
        // after the restart is then served anew. An answer made by a fault skips this, so a repeat
        // of that request still reaches the drive.
        last_request_.assign(telegram.begin(), telegram.end());
        last_answer_ = serve(request);
    }
    const Answer& answer = fault.answer ? *fault.answer : last_answer_;
    if (fault.drop_answer || (is_boot_command(request.id) && answer.error == 0 && !design.answers_boot_commands))
        return;

    Bytes reply = body_of(request, answer);
    // The counter and kind come back unchanged, so the answer can be matched to its request.
    reply.insert(reply.begin(), {request.counter, kind});
    if (fault.corruption) fault.corruption(reply);
    // Received in cycle 100 with 2 answer cycles and no delay, the answer is due in 103.
    const uint32_t due_cycle = cycle_count_ + 1 + design.acyclic_answer_cycles + fault.delay_cycles;
    answers_.push_back({due_cycle, std::move(reply), request.channel});
}

std::optional<Bytes> ServoDrive::take_answer(std::optional<uint8_t> channel) {
    // Only the oldest answer is looked at. One that is delayed, or belongs to another channel,
    // holds back those behind it.
    if (answers_.empty() || answers_.front().due_cycle > cycle_count_) return std::nullopt;
    if (channel && *channel != answers_.front().channel) return std::nullopt;
    Bytes telegram = std::move(answers_.front().telegram);
    answers_.pop_front();
    return telegram;
}

void ServoDrive::cycle(CycleTime time, const Bus& bus) {
    ++cycle_count_;
    state_us_ += time.cycle_us;
    if (state_ == State::Restarting && state_us_ > design.restart_us) enter(State::BootLoader);
    firmware.advance(time.cycle_us);

    // A single cycle without exchange starts the time to synchronism again from zero.
    in_step_us_ = cyclic() ? in_step_us_ + time.cycle_us : 0;
    uint8_t index = 0;
    for (auto& port : ports_) {
        // Tracked even while the drive is unreachable, and before `exchange`, which stamps answers
        // with it. A request first seen in cycle 50 with the cable out until 60 thus counts from
        // 50.
        const uint8_t on_wire = port->command[cyclic::kCounter];
        if (std::exchange(port->counter_on_wire, on_wire) != on_wire) port->on_wire_since = cycle_count_;
        if (cyclic()) {
            exchange(*port, index++, time, bus);
        } else if (state_ == State::System) {
            // A system that is not cyclic is one that is unplugged: it runs on without trace bits
            // or a bus.
            port->channel.advance(time, {}, nullptr);
        }
    }
}

void ServoDrive::exchange(Port& port, uint8_t index, CycleTime time, const Bus& bus) {
    const uint8_t counter = port.command[cyclic::kCounter];
    // What stands in the first frame was meant for the drive before it restarted.
    if (std::exchange(port.counter, counter).value_or(counter) != counter) receive_cyclic(port, index);
    // At most one answer per channel goes out in a cycle. With 0 answer cycles, that may be the
    // answer to the request taken just above.
    if (!port.answers.empty() && port.answers.front().due_cycle <= cycle_count_) {
        std::ranges::copy(port.answers.front().telegram, port.report.begin());
        note_answer(port.answers.front());
        port.answers.pop_front();
    }

    uint32_t status = synchronous() ? kSynchronousBit : 0;
    // Looked up only now, as the request just served may have started the system or reset the
    // drive.
    if (state_ == State::System) {
        DriveChannel& channel = port.channel;
        const uint8_t kind = port.command[cyclic::kKind];
        std::copy_n(&port.command[frame::kCommandUserData], frame::kUserDataSize, channel.user_data_received.begin());
        channel.advance(time, {(kind & cyclic::kTraceStart) != 0, (kind & cyclic::kTraceTrigger) != 0}, &bus);
        channel.report(port.report.data());
        status |= channel.status();
    }
    put(&port.report[frame::kStatus], status);
}

void ServoDrive::receive_cyclic(Port& port, uint8_t index) {
    const View telegram = port.command;
    Request request{.id = get<uint16_t>(telegram, cyclic::kId),
                    .write = (telegram[cyclic::kKind] & cyclic::kWrite) != 0,
                    .channel = index,
                    .road = Road::Cyclic,
                    .counter = telegram[cyclic::kCounter]};
    // A cyclic write hands over the full data field, however small the parameter is.
    if (request.write) request.data = pack(get<std::array<uint8_t, kCyclicDataSize>>(telegram, cyclic::kData));

    const TelegramFaults::Effect fault = faults.take(request);
    if (fault.drop_request) return;
    log(request);
    Bytes reply = body_of(request, fault.answer ? *fault.answer : serve(request));
    // A reset that was just served makes the drive unreachable, so it gets no cyclic answer.
    if (fault.drop_answer || !reachable()) return;

    // Pads a short answer with zeros and cuts a long one, so that the fields appended next keep
    // their place.
    reply.resize(cyclic::kData + kCyclicDataSize);
    append(reply, uint16_t{0}, request.write ? cyclic::kWrite : uint8_t{0}, request.counter);
    if (fault.corruption) fault.corruption(reply);
    // Comes after the corruption, so that a changed length cannot overrun the report.
    reply.resize(frame::kTelegramSize);
    port.answers.push_back(
        {cycle_count_ + design.cyclic_answer_cycles + fault.delay_cycles, std::move(reply), 0, port.on_wire_since});
}

// Asks each handler in turn until one answers; an empty result means that the request is not its
// own. Boot, block and firmware requests come before the state check because they can also be
// served in the boot loader, while the nameplate and the channel's parameters need the system.
Answer ServoDrive::serve(const Request& request) {
    if (request.channel >= ports_.size()) return refusal(error::kNoSuchChannel, request.channel);
    DriveChannel& addressed = channel(request.channel);
    if (auto answer = serve_boot(request)) return *answer;
    if (auto answer = addressed.blocks.serve(request)) return *answer;
    if (auto answer = firmware.serve(request, addressed.blocks, state_ == State::BootLoader)) return *answer;
    if (state_ != State::System) return refusal(error::kWrongBootState);
    if (auto answer = nameplate_.serve(request, addressed.blocks)) return *answer;
    return addressed.serve(request);
}

std::optional<Answer> ServoDrive::serve_boot(const Request& request) {
    const bool in_system = state_ == State::System;
    // Reading a boot command is refused, so it cannot trigger a restart or start.
    if (is_boot_command(request.id) && !request.write) return refusal(error::kInvalidParameter);
    switch (request.id) {
        case par::kBootState: return read_only(request, in_system ? kSystemState : kBootLoaderState);
        case par::kGeneralStatus: return read_only(request, general_status());
        case par::kReset: enter(State::Restarting); return done();
        case par::kStartSystem:
            if (request.value<uint16_t>() != kStartSystemKey) return refusal(error::kBadValue);
            // The further channels of a simulated drive are each told to start, after the first has started them all.
            if (in_system) return request.channel != 0 ? done() : refusal(error::kWrongBootState);
            // Without a system in the firmware the drive stays in its boot loader.
            if (firmware.system().empty()) return refusal(error::kNoSuchBlock);
            start_system();
            return done();
        case par::kCycleTimeMode:
            // A read falls through to the later handlers. A write is stored here, since the state
            // check in `serve` would refuse it in the boot loader.
            if (!request.write) return std::nullopt;
            if (in_system) return refusal(error::kWrongBootState);
            parameters().set_bytes(request.id, request.data);
            return done();
        default: return std::nullopt;
    }
}

uint32_t ServoDrive::general_status() const {
    // In step but with parameters not yet enabled, the system gives 0x01 | 0x30 = 0x31; the boot
    // loader gives 0 or 0x01.
    return (synchronous() ? kInStep : 0) | (state_ == State::System && !parameters_enabled() ? kStillInitialising : 0);
}

}  // namespace sim
