// A servo drive as the wire sees it. It takes and gives the bytes of telegrams and frames, so that the same drive can
// hang on a network or behind a library's mailboxes.
#pragma once

#include <deque>
#include <memory>

#include "sim/peers/drive_channel.h"
#include "sim/peers/drive_design.h"
#include "sim/peers/firmware.h"
#include "sim/peers/nameplate.h"
#include "sim/peers/telegram_faults.h"

namespace sim {

class ServoDrive {
public:
    enum class State : uint8_t { Off, Restarting, BootLoader, System };

    /// The drive has been on for a while, and waits in its boot loader.
    explicit ServoDrive(DriveDesign design);
    ServoDrive(const ServoDrive&) = delete;
    ServoDrive& operator=(const ServoDrive&) = delete;

    // ---- For tests ----

    /// Its timings and abilities may be changed at any time; its hardware and first firmware may not.
    DriveDesign design;
    TelegramFaults faults;
    Firmware firmware{design};

    State state() const { return state_; }
    DriveChannel& channel(size_t index = 0) { return ports_.at(index)->channel; }
    Axis& axis(size_t index = 0) { return channel(index).axis; }
    ParameterStore& parameters(size_t index = 0) { return channel(index).parameters; }
    /// How many cyclic answers have come, or are still to come, more than these cycles after their requests first
    /// stood in the frames: held back by a telegram fault or behind one, or by a cable that was out when the request
    /// was sent. A controller that waits less has taken them as lost.
    uint64_t answers_later_than(uint32_t cycles) const;

    /// The system keeps running. If it has a live-sign time, it switches its controllers off.
    void unplug();
    void plug_in() { plugged_ = true; }
    /// The drive forgets everything but its firmware.
    void power_off();
    void power_on();
    void power_cycle();
    /// Starts the system, as a controller before this one would have.
    void start_system();

    /// Every request that arrived, oldest first.
    const std::vector<wire::Request>& requests() const { return requests_; }
    std::vector<wire::Request> requests_for(uint16_t id) const;
    /// The parameter IDs of all requests, and of the writes alone.
    std::vector<uint16_t> requested_ids() const;
    std::vector<uint16_t> written_ids() const;
    void clear_requests() { requests_.clear(); }
    /// For long runs, whose log would grow without end.
    void stop_logging() { logging_ = false; }

    // ---- For the transport ----

    size_t channel_count() const { return ports_.size(); }
    bool plugged() const { return plugged_; }
    bool reachable() const { return plugged_ && state_ >= State::BootLoader; }
    bool cyclic() const { return reachable() && (state_ == State::System || design.boot_loader_is_cyclic); }

    /// An acyclic telegram. One that came by broadcast is not answered.
    void receive(wire::View telegram, wire::Road road = wire::Road::Acyclic);
    /// The next acyclic answer, when it is due and, if a channel is given, when it is that channel's.
    std::optional<wire::Bytes> take_answer(std::optional<uint8_t> channel = {});

    /// The channel's share of the frame to the drive, which the transport fills before `cycle`, and of the frame from
    /// it.
    std::span<uint8_t, wire::frame::kCommandSize> command(size_t channel) { return ports_[channel]->command; }
    std::span<const uint8_t, wire::frame::kReportSize> report(size_t channel) const { return ports_[channel]->report; }

    /// One cycle; also while the drive is off or cut off, for then its time goes by.
    void cycle(CycleTime time, const Bus& bus);

private:
    /// Later than a cyclic answer comes without a fault.
    static constexpr uint32_t kLateAnswer = 4;

    struct PendingAnswer {
        uint32_t due_cycle;
        wire::Bytes telegram;
        uint8_t channel = 0;
        uint32_t asked_cycle = 0;  ///< Of a cyclic answer: when its request first stood in the frames.
    };

    /// A cyclic answer leaves the drive's queue now; a late one is remembered.
    void note_answer(const PendingAnswer& answer);

    /// A channel with its end of the cyclic frames.
    struct Port {
        DriveChannel channel;
        std::array<uint8_t, wire::frame::kCommandSize> command{};
        std::array<uint8_t, wire::frame::kReportSize> report{};
        std::optional<uint8_t> counter;  ///< Of the last cyclic request; none before the first frame.
        /// The counter that the frames carry and since when, also while the drive cannot take them.
        std::optional<uint8_t> counter_on_wire;
        uint32_t on_wire_since = 0;
        std::deque<PendingAnswer> answers;
    };

    void enter(State state);
    void exchange(Port& port, uint8_t index, CycleTime time, const Bus& bus);
    void receive_cyclic(Port& port, uint8_t index);
    void log(const wire::Request& request);
    wire::Answer serve(const wire::Request& request);
    std::optional<wire::Answer> serve_boot(const wire::Request& request);
    bool synchronous() const { return in_step_us_ >= design.synchronise_us; }
    bool parameters_enabled() const { return state_us_ >= design.parameter_enable_us; }
    uint32_t general_status() const;

    Nameplate nameplate_{design};
    std::vector<std::unique_ptr<Port>> ports_;
    State state_ = State::BootLoader;
    bool plugged_ = true;
    uint32_t cycle_count_ = 0;
    uint64_t state_us_ = 0;
    uint64_t in_step_us_ = 0;  ///< For how long frames have come without a break.

    std::deque<PendingAnswer> answers_;
    /// The cycles from asking to sending of the cyclic answers that came late, or were dropped waiting.
    std::vector<uint32_t> late_answers_;
    wire::Bytes last_request_;  ///< A repeated telegram gets its answer again, and is not served twice.
    wire::Answer last_answer_;

    bool logging_ = true;
    std::vector<wire::Request> requests_;
};

}  // namespace sim
