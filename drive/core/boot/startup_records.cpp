// The versions and cycle times that open the network trace.
#include "drive/core/boot/startup_records.h"

#include <array>
#include <optional>

#include "drive/core/model/net_trace.h"
#include "drive/core/support/module_lookup.h"

namespace krx {
namespace {

// Records facts about the controller in the network trace, filed under the first drive with global
// scope. `trace_controller` writes the module's stamp and version, the task class times and the
// system's version and tick. `nwc_init_tc1_output_synchron` works out a flag for task class 1,
// keeps it in `manager.cycle` and traces it with the displacement it came from. System functions
// reached through `yt` may be absent, so each pointer is tested before its call.
void trace_word(nc_list& manager, NetTraceCode code, uint32_t value) {
    write_info_net_trace_pardat4B(manager.first_drive(), TraceScope::Global, 0, 0, code, value);
}

void trace_bytes(nc_list& manager, NetTraceCode code, Bytes value) {
    write_info_net_trace_pardat6B(manager.first_drive(), TraceScope::Global, 0, 0, code, value);
}

// Prefers the handle found by way of the task class's name, and falls back to the register if a
// function, the name or the handle is missing. Empty if neither way is open.
std::optional<uint32_t> output_displacement_of_class_1(const YtFunct& yt) {
    if (yt.TcNo2Name != nullptr && yt.TcGetHandle != nullptr && yt.TcInfoGetCycleOutputReleaseDisplacement != nullptr) {
        std::array<char, 32> buffer{};
        const char* name = yt.TcNo2Name(1, buffer.data(), buffer.size());
        const TcHandle handle = name != nullptr ? yt.TcGetHandle(name) : TcHandle{};
        if (handle != TcHandle{}) return yt.TcInfoGetCycleOutputReleaseDisplacement(handle);
    }
    if (yt.YTRegDirectGetLong == nullptr) return std::nullopt;
    return yt.YTRegDirectGetLong("CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement");
}

}  // namespace

void trace_controller(nc_list& manager) {
    const auto stamp = ByteReader(read_section(manager.own_module, 0).bytes).le<ModuleStamp>();
    // Just the first four bytes of the stamp go into this record; the date follows in its own.
    trace_bytes(manager, NetTraceCode::ManagerModuleHeader, bytes_of(stamp).first(sizeof(uint32_t)));
    write_global_info_net_trace(manager.first_drive(), TraceScope::Global, net_trace_code(DrvParId::ModuleVersion),
                                manager.version);
    trace_bytes(manager, net_trace_code(DrvParId::ModuleDateTime), stamp.revision_date);

    trace_word(manager, NetTraceCode::TaskClass, manager.cycle.task_class);
    trace_word(manager, NetTraceCode::TaskClassCycleTime, manager.cycle.time);
    trace_word(manager, NetTraceCode::TaskClassMaxCycleTime, manager.cycle.max_time);
    trace_word(manager, NetTraceCode::SystemVersion, load_le<uint32_t>(GetRpsAnchorAddress(0)->os_version));
    if (manager.yt.siosGetTickUsec != nullptr) {
        trace_word(manager, NetTraceCode::SystemTick, manager.yt.siosGetTickUsec());
    }
}

void nwc_init_tc1_output_synchron(nc_list& manager) {
    uint32_t cycle_time = 0;
    // Any return before the flag is set leaves it as it was, and writes no record.
    if (manager.yt.siosGetTickUsec == nullptr || GetTaskclassCycleTime(1, &cycle_time) != 0) return;
    const std::optional<uint32_t> displacement = output_displacement_of_class_1(manager.yt);
    if (!displacement) return;

    // The sum is taken in 64 bits so that it cannot wrap. With a cycle of 2000 and a tick of 400,
    // a displacement of 1600 gives 2000 and true, while 1500 gives 1900 and false.
    manager.cycle.tc1_output_synchron = uint64_t{manager.yt.siosGetTickUsec()} + *displacement >= cycle_time;
    trace_word(manager, NetTraceCode::OutputDisplacement, *displacement);
    trace_word(manager, NetTraceCode::OutputSynchron, manager.cycle.tc1_output_synchron);
}

}  // namespace krx
