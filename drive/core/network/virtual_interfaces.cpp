/*
 * Starts a library of virtual drives and connects its nodes to the manager's drive records. For
 * one interface, each node gets the addresses of its channel's cyclic data, so that library and
 * manager work on the same memory. Time-outs are converted to manager cycles on the way, which
 * needs the drive's cycle time to be set already. The entries for the two kinds of drive share
 * this work and differ in the drives they select and in the table that holds the time stamp
 * setting.
 */
#include "drive/core/network/virtual_interfaces.h"

#include <algorithm>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/broadcast_area.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/status.h"
#include "platform/system.h"

namespace krx {
namespace {

constexpr uint16_t kLiveSignLimit = 2;
constexpr uint32_t kCyclicTimeoutCycles = 20;
constexpr uint32_t kAcyclicTimeoutCycles = 10;
constexpr uint32_t kShortestAcyclicTimeoutTicks = 3;

/// Both count the manager's cycles, since the library's answers come in step with those.
void set_timeouts(NcMod& drive, const vdrive::Configuration& library) {
    const uint32_t cycle = drive.timing.cycle;
    // Zero means that the configuration sets no time-out. With a cycle of 2000 µs, a setting of
    // 50000 µs gives 25 cycles, and zero gives the default of 20.
    const uint32_t cyclic = library.cyclic_timeout_us != 0 ? library.cyclic_timeout_us / cycle : kCyclicTimeoutCycles;
    // Limited before the cast, which would wrap: 65536 would become 0.
    drive.timing.cyclic_timeout = static_cast<uint16_t>(std::min<uint32_t>(cyclic, UINT16_MAX));

    const uint32_t usec = library.acyclic_timeout_us != 0 ? library.acyclic_timeout_us : kAcyclicTimeoutCycles * cycle;
    // Whole ticks first, rounded down but at least 3, then back into cycles. If a tick were 1000
    // µs and the cycle 400 µs, the default of 4000 µs would make 4 ticks and so 10 cycles.
    const uint32_t ticks = std::max<uint32_t>(usec / RPS_TICK_USEC, kShortestAcyclicTimeoutTicks);
    drive.acyclic.timeout = ticks * RPS_TICK_USEC / cycle;
    drive.live_sign.limit = kLiveSignLimit;
}

// With PLCopen configured, the node's user data are the channel's PLCopen buffers, otherwise the
// user data of its cyclic frames. The node holds bare pointers, so the buffers must stay in place
// for as long as the library uses them.
void init_HVL_Node_CycUsDrv(vdrive::Node& node, NcChannel& channel) {
    const bool plcopen = channel.plcopen.configured;
    const MutableBytes output = plcopen ? MutableBytes(channel.plcopen.output) : channel.cyclic.output.user_data;
    const MutableBytes input = plcopen ? MutableBytes(channel.plcopen.input) : channel.cyclic.input.user_data;
    node.user_output = output.data();
    node.user_output_size = output.size();
    node.user_input = input.data();
    node.user_input_size = input.size();
}

void name_node(vdrive::Node& node, NcMod& drive) {
    // The name comes from axis 0 whichever channel the node has, so the nodes of one drive share
    // it.
    NcObj& axis = drive.axis(0);
    const std::string_view given = axis.deployment != nullptr ? axis.deployment->hvl_hardware_name : "";
    FixedText<vdrive::kMaxHardwareName> name;
    // Without a configured name, an axis called "gAxis1" gives "gAxis1_HW". If an append fails,
    // the node's name is not written, and the error record carries the greatest length allowed.
    const bool fits =
        !given.empty() ? name.append(given) : name.append(text_in(axis.header().name)) && name.append("_HW");
    if (fits) {
        text_string_copy(node.hardware_name, name.view());
    } else {
        write_err_rec(axis, {.number = NcErrorNumber::HvlHardwareNameTooLong, .info = vdrive::kMaxHardwareName});
    }
}

void trace_settings(NcMod& first, uint8_t time_stamps) {
    constexpr TraceScope kScope = TraceScope::Interface;
    // Every virtual interface tells the class that drives in the controller have for themselves, if any.
    if (const HvlSetup& hvl = first.manager->hvl; hvl.other_task_class != 0) {
        write_info_net_trace_pardat1B(first, kScope, 0, 0, NetTraceCode::TaskClass, hvl.other_task_class);
        write_info_net_trace_pardat4B(first, kScope, 0, 0, NetTraceCode::TaskClassCycleTime, hvl.cycle_time);
        write_info_net_trace_pardat4B(first, kScope, 0, 0, NetTraceCode::TaskClassMaxCycleTime, hvl.max_cycle_time);
    }
    write_info_net_trace_pardat1B(first, kScope, 0, 0, NetTraceCode::TimeStampSetting, time_stamps);
}

void init_interface(nc_list& manager, const vdrive::Configuration& library, const vdrive::Interface& interface,
                    NcDriveKind kind, uint8_t time_stamps) {
    ++manager.interface_count;
    const std::span<NcMod> drives = manager.drives_on(kind, interface.index);
    const auto drive_of = [&](const vdrive::Node& node) -> NcMod& {
        // A binary search: the drives must be sorted by node number, and there must be a drive for
        // the node.
        return *std::ranges::lower_bound(drives, node.number, {}, &NcMod::node);
    };
    for (vdrive::Node& node : std::span(interface.nodes, interface.node_count)) {
        NcMod& drive = drive_of(node);
        NcChannel& channel = drive.channels[node.channel];
        set_timeouts(drive, library);
        drive.timing.network_cycle = library.cycle_time_us;
        node.output = bytes_of(channel.cyclic.output).data();
        node.input = mutable_bytes_of(channel.cyclic.input).data();
        init_HVL_Node_CycUsDrv(node, channel);
        if (kind == NcDriveKind::Hvl) name_node(node, drive);
    }

    // The drive of the first node speaks for the interface in the trace and leads to its broadcast
    // area, so the interface needs at least one node.
    NcMod& first = drive_of(interface.nodes[0]);
    trace_settings(first, time_stamps);
    nc_virt_if_init_MN_PRes(broadcast_area_of(first), library, interface, time_stamps != 0);
}

}  // namespace

void HVL_NcCfg_SpecialPar_Info(const nc_list& manager) {
    const auto log_timeouts = [](const char* kind, const VirtualLibrary& library) {
        if (const uint32_t time = library.configuration.acyclic_timeout_us) {
            log_warning(time, "%s CFG timeout_acyc_resp_usec", kind);
        }
        if (const uint32_t time = library.configuration.cyclic_timeout_us) {
            log_warning(time, "%s CFG timeout_cyc_resp_usec", kind);
        }
    };
    for (const VirtualLibrary& library : manager.hvl.libraries) log_timeouts("HVL", library);
    log_timeouts("SIM", manager.simulation);
}

void HVL_IF_Init(nc_list& manager, const vdrive::Configuration& library, const vdrive::Interface& interface) {
    init_interface(manager, library, interface, NcDriveKind::Hvl, manager.hvl_interfaces[interface.index].time_stamps);
}

void SIM_IF_Init(nc_list& manager, const vdrive::Configuration& library, const vdrive::Interface& interface) {
    init_interface(manager, library, interface, NcDriveKind::Powerlink,
                   manager.plk_interfaces[interface.index].time_stamps);
}

bool HVL_CallStartFunction(VirtualLibrary& library, err_rec& status, const ncmod_properties& module, const char* name) {
    const Bytes table = read_section(module, vdrive::kFunctionSection).bytes;
    // A section too short for the table gives an empty table, so that it ends in the same error as
    // a null start pointer.
    const auto functions = table.size() >= sizeof(vdrive::FunctionTable) ? load_le<vdrive::FunctionTable>(table.data())
                                                                         : vdrive::FunctionTable{};
    if (functions.start == nullptr) {
        log_error(0, "%s StartFunction missing", name);
        return set_error(status, NcErrorNumber::HvlStartFailed);
    }
    if (const uint32_t result =
            functions.start(read_section(module, vdrive::kDataSection).bytes.data(), &library.configuration)) {
        log_error(result, "%s StartFunction error", name);
        return set_error(status, NcErrorNumber::HvlStartFailed);
    }
    // Set after a success alone, since the application task computes no library that is not
    // started.
    library.started = true;
    return true;
}

}  // namespace krx
