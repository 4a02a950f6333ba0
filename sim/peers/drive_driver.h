// The drive driver LvtKrxDrv, as far as traces go. It has simulated drives of its own, without a network: this driver
// and the drive manager never run on one controller.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive_driver.h"
#include "sim/kernel/service.h"
#include "sim/peers/drive_channel.h"

namespace sim {

class DriveDriver {
public:
    static constexpr int16_t kRefused = 29200;

    struct TraceError {
        uint16_t par_id;
        uint16_t number;
        uint32_t info;
    };

    /// Makes the driver's module and its action function present, and starts the drives' cycle.
    void install(Duration cycle = 400us);

    /// Drives get the handles 1, 2 and so on.
    void add_drive(const std::string& name, size_t axes = 1);
    /// `number` counts from 1.
    DriveChannel& axis(const std::string& drive, size_t number = 1);

    // ---- For tests ----

    /// Nothing: the driver does not know the question. Up to 0.0 it knows no abort, and a stop drops the samples.
    std::optional<KRXDRV_VERSION> version = KRXDRV_VERSION{.major = 1};
    uint32_t setup_cycles = 5;
    /// The data section to leave in place of what the drives have recorded.
    std::optional<wire::Bytes> result;
    /// Ends a trace in this state before its start returns.
    std::optional<KrxDrvTraceState> ends_at_once;
    /// What a trace that ends in KRXDRV_TRACE_ERROR reports.
    TraceError error{};

    /// Ends the running trace in the next cycle.
    void end_trace(KrxDrvTraceState state) { ending_ = state; }
    bool tracing() const { return trace_ != nullptr; }

    /// The start, stop, trigger and abort actions that came, oldest first.
    std::vector<int32_t> trace_actions;

    /// A copy of the latest request that was accepted.
    struct Request {
        float total_time = 0;
        float sample_time = 0;
        float trigger_offset = 0;
        std::vector<KRXDRV_PAR_TRACE_TRIGGER> triggers;
        std::vector<KRXDRV_PAR_TRACE_DATAPOINT> data_points;
        std::string module_name;
    } request;

    /// What the axes have sampled in the latest trace, in the order of the result's blocks.
    const std::deque<DriveTrace::Sample>& samples(size_t block) const { return recorders_.at(block).trace.samples(); }

    int16_t action(int32_t action, void* data, int32_t size);

private:
    struct Drive {
        std::string name;
        std::deque<DriveChannel> axes;
    };

    /// A drive's trace unit, used to record one axis or to watch one trigger.
    struct Unit {
        DriveChannel* axis;
        std::string name;
        DriveTrace trace;
        uint16_t points = 0;
    };

    bool can_abort() const { return version && (version->major != 0 || version->minor != 0); }
    int16_t find_handle(KRXDRV_HANDLE_QUERY& query) const;
    int16_t control(int32_t action, KRXDRV_PAR_TRACE& trace);
    void start(KRXDRV_PAR_TRACE& trace);
    std::optional<Unit> unit_for(const KRXDRV_PAR_TRACE_DATAPOINT& item);
    void set_up_recorders();
    void set_up_watchers();
    template <typename T>
    void write(Unit& unit, uint16_t id, T value);
    void fail(const TraceError& reason);

    void run_cycle();
    void run_trace(uint32_t now_us);
    void finish(KrxDrvTraceState state);
    wire::Bytes recorded_section() const;

    std::deque<Drive> drives_;
    Timer timer_{[this] { run_cycle(); }};
    uint32_t cycle_us_ = 0;

    KRXDRV_PAR_TRACE* trace_ = nullptr;  ///< The caller's record, while its trace runs.
    std::vector<Unit> recorders_;
    std::vector<Unit> watchers_;
    uint32_t setup_left_ = 0;
    bool triggered_ = false;
    std::optional<KrxDrvTraceState> ending_;
};

}  // namespace sim
