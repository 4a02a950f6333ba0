/*
 * Starts the POWERLINK interfaces and works out how long each drive may take to answer.
 * nc_net_if_init has start_interface fill one plk_if_state step by step, where later steps use
 * what earlier ones found, above all the ident and the cycle time. nc_net_GetPlActionIdentAllNcMod
 * then looks up the idents of the real drives, which must have been tied to an interface by
 * attach_drives. nc_net_properties_NcMod comes last, since it needs that tie, the drive's ident
 * and the network's cycle time. The steps return an err_rec, and the first failed one ends the
 * start.
 */
#include "drive/core/network/interface_setup.h"

#include <algorithm>
#include <limits>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/model/ticks.h"
#include "drive/core/network/broadcast_area.h"
#include "drive/core/network/io_image_placement.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

constexpr uint32_t kStatePollTicks = kTicksPerSecond;
constexpr uint32_t kStateTimeoutTicks = 10 * kTicksPerSecond;

// In cycles of the network or, for a multiplexed station, in multiplexed cycles.
constexpr uint32_t kLiveSignCycles = 2;
constexpr uint32_t kAnswerCycles = 10;
constexpr uint32_t kMultiplexedAnswerCycles = 5;
constexpr uint32_t kAnswerMarginInTaskCycles = 6;

/// A longer cycle has room for more nodes, each of which may be ahead in the queue for two cycles.
uint32_t acyclic_timeout_ticks(uint32_t cycle_time) {
    constexpr uint32_t kCycleTimePerNode = 20;
    constexpr uint32_t kMaxNodes = 256;
    constexpr uint32_t kMarginTicks = 20;
    // A cycle of 2000 us counts for 100 nodes, which gives 100 * 2 * 2000 = 400000 us, turned into
    // ticks, plus the margin. A cycle below 20 us counts for no node and leaves the margin alone.
    // The 64-bit type keeps the product from overflowing with long cycles.
    const uint64_t nodes = std::min(cycle_time / kCycleTimePerNode, kMaxNodes);
    return static_cast<uint32_t>(nodes * 2 * cycle_time / RPS_TICK_USEC) + kMarginTicks;
}

err_rec look_up(const nc_list& manager, const DriverName& name, uint32_t& ident) {
    // The query goes out with ident 0, as the ident is only now being found. `ident` is left alone
    // on a failure.
    pl::NameQuery query{.name = name.c_str()};
    if (const pl::Status result = driver_action(manager, 0, pl::Action::GetIdent, query); result != pl::kOk) {
        return driver_failure(name.c_str(), "plAction(GET_IDENT) (see info)", NcErrorNumber::PlkGetIdentFailed, result);
    }
    ident = query.result;
    return {};
}

// ---- The steps of an interface's start; each gives its failure ----

err_rec identify(const nc_list& manager, plk_if_state& state, const char* name) {
    pl::NameQuery query{.name = name};
    // The configured device name gives only the bus number; the ident belongs to the name made
    // from it. Bus number 3, for example, is looked up as "PL3".
    if (const pl::Status result = driver_action(manager, 0, pl::Action::DeviceToBusNumber, query); result != pl::kOk) {
        return driver_failure(name, "plAction(DEV_TO_BUS_NR) (see info)", NcErrorNumber::PlkBusNumberFailed, result);
    }
    state.bus = static_cast<uint8_t>(query.result);

    DriverName bus_name;
    format_text(bus_name.tail(), "PL%u", state.bus);
    return look_up(manager, bus_name, state.ident);
}

err_rec read_parameters(const nc_list& manager, plk_if_state& state, const char* name) {
    pl::InterfaceParameters parameters{};
    const pl::Status result = driver_action(manager, state.ident, pl::Action::GetInterfaceParameters, parameters);
    // A cycle time of 0 counts as a failure even if the driver reports success: the time limits
    // worked out from it would shrink to their bare margins.
    if (result != pl::kOk || parameters.cycle_time_us == 0) {
        return driver_failure(name, "plAction(GET_IF_PARAMETERS) (see info)",
                              NcErrorNumber::PlkInterfaceParametersFailed, result);
    }
    state.cycle_time = parameters.cycle_time_us;
    state.async_mtu = parameters.async_mtu;
    // A negative task class is stored as 0.
    state.output_task_class = std::max<int8_t>(parameters.output_task_class, 0);
    return {};
}

err_rec read_prescale(const nc_list& manager, plk_if_state& state, const char* name) {
    uint32_t prescale = 0;
    const pl::Status result = driver_action(manager, state.ident, pl::Action::GetMuxPrescale, prescale);
    // A driver that does not know the query is no failure. With `multiplexing` off,
    // nc_net_properties_NcMod does not ask for the stations' flags either.
    if (result == pl::kNotImplemented) {
        log_missing_driver_feature("Multiplexed", "Powerlink Library Info:", state.bus);
        state.multiplexing = false;
        return {};
    }
    if (result != pl::kOk) {
        return driver_failure(name, "plAction(GET_IF_MUXPRESCALE) (see info)", NcErrorNumber::PlkMuxPrescaleFailed,
                              result);
    }
    state.mux_prescale = prescale;
    return {};
}

err_rec read_protocol_version(const nc_list& manager, plk_if_state& state, const char* name) {
    uint32_t version = 0;
    const pl::Status result = driver_action(manager, state.ident, pl::Action::GetProtocolVersion, version);
    // The version is stored only if the driver gave one. A driver without this query passes as
    // well, and leaves the state's version as it was.
    if (result == pl::kOk) state.protocol_version = version;
    if (result == pl::kOk || result == pl::kNotImplemented) return {};
    return driver_failure(name, "plAction(GET_PROTOCOL_VERSION) (see info)", NcErrorNumber::PlkProtocolVersionFailed,
                          result);
}

// The name is not needed, but the signature must be that of the other steps, as start_interface
// runs them from one list.
err_rec attach_drives(const nc_list& manager, plk_if_state& state, const char* /*name*/) {
    state.initialised = true;
    for (NcMod& drive : drives_of(manager, state.index)) {
        drive.bus = state.bus;
        // Virtual drives get the bus number but no interface, so their pointer must not be relied
        // on. `first_drive` is the first real drive.
        if (drive.is_virtual()) continue;
        drive.plk.interface = &state;
        // A first value from the network's cycle alone; nc_net_properties_NcMod replaces it once
        // it is known whether the station is multiplexed.
        drive.acyclic.timeout = acyclic_timeout_ticks(state.cycle_time);
        if (state.first_drive == nullptr) state.first_drive = &drive;
    }
    return {};
}

err_rec await_running(const nc_list& manager, plk_if_state& state, const char* name) {
    for (uint32_t start = nc_ticks();; nc_wait_ticks(kStatePollTicks)) {
        const uint32_t now_in = manager.plk.plState(state.ident);
        switch (static_cast<pl::InterfaceState>(now_in)) {
            case pl::InterfaceState::Running: return {};
            // Each sight of this state starts the time anew, so a slow start is never cut off. The
            // time-out counts only stretches in states not listed here.
            case pl::InterfaceState::Starting: start = nc_ticks(); break;
            case pl::InterfaceState::Missing:
                return driver_failure(name, "PlkIf not existing", NcErrorNumber::PlkInterfaceMissing, 0);
            case pl::InterfaceState::Fatal:
                return driver_failure(name, "Fatal PlkIf Error", NcErrorNumber::PlkInterfaceFatal, 0);
            case pl::InterfaceState::WrongIdent:
                return driver_failure(name, "PlkIf Wrong Ident (see info)", NcErrorNumber::PlkInterfaceWrongIdent,
                                      state.ident);
            default:
                // The break leaves only the switch; the loop then waits a second and asks again.
                // In an unlisted state from the beginning, the interface is given up at the first
                // poll after more than ten seconds.
                if (ticks_since(start) <= kStateTimeoutTicks) break;
                return driver_failure(name, "PlkIf Timeout", NcErrorNumber::PlkInterfaceTimeout, 0);
        }
    }
}

err_rec report_empty_interface(nc_list& manager, uint8_t index, const char* name) {
    log_warning(index, "POWERLINK interface in Krx10cfg");
    log_warning(0, "%s", name);
    log_warning(0, "No drive node defined");
    // The same record goes into the trace and back to the caller, where failed() decides whether
    // it ends the start.
    const err_rec warning{.number = NcErrorNumber::InterfaceWithoutDrives, .info = index};
    write_global_ncman_err_net_trace(manager, warning);
    return warning;
}

// The trace functions want a drive, so this needs an interface that has at least one.
void trace_network(NcMod& first, const plk_if_state& state) {
    const auto trace = [&](NetTraceCode code, uint32_t value) {
        write_info_net_trace_pardat4B(first, TraceScope::Interface, 0, 0, code, value);
    };
    trace(NetTraceCode::ProtocolVersion, state.protocol_version);
    uint32_t firmware = 0;
    // The firmware version is an extra: if the query fails or gives 0, the entry is left out and
    // the start goes on.
    if (driver_action(*first.manager, state.ident, pl::Action::GetFirmwareVersion, firmware) == pl::kOk &&
        firmware != 0) {
        trace(NetTraceCode::InterfaceValue, firmware);
    }
    trace(NetTraceCode::InterfaceCycleTime, state.cycle_time);
    trace(NetTraceCode::MultiplexPrescale, state.mux_prescale);
}

err_rec trace_and_check_settings(NcMod& first, const PlkIf& settings) {
    // Both settings are traced before the check, so the trace also shows a value that is then
    // rejected.
    write_info_net_trace_pardat1B(first, TraceScope::Interface, 0, 0, NetTraceCode::CyclicDataTaskClass,
                                  settings.plcopen_task_class);
    write_info_net_trace_pardat1B(first, TraceScope::Interface, 0, 0, NetTraceCode::TimeStampSetting,
                                  settings.time_stamps);
    if (settings.plcopen_task_class <= kLastCyclicDataTaskClass) return {};
    return {.number = NcErrorNumber::InterfaceCyclicDataTaskClassInvalid, .info = kLastCyclicDataTaskClass};
}

err_rec start_interface(nc_list& manager, uint8_t index) {
    const PlkIf& settings = manager.plk_interfaces[index];
    const InterfaceText text = interface_text(settings.name);
    const char* name = text.c_str();
    const std::span<NcMod> drives = drives_of(manager, index);
    plk_if_state& state = manager.plk_states[index];
    state.index = index;

    // If all drives are virtual, the driver is not asked for anything and the state stays
    // unfilled. The test for emptiness is needed because all_of is true for an empty range, and an
    // interface without drives is to be started all the same.
    if (!drives.empty() && std::ranges::all_of(drives, &NcMod::is_virtual)) {
        return trace_and_check_settings(drives.front(), settings);
    }
    // Interfaces with such a name are not started, and their settings are neither traced nor
    // checked.
    if (std::string_view(name).starts_with("HVL.")) return {};

    // The order matters: identify supplies the ident for the three queries after it, and
    // read_parameters the cycle time that attach_drives uses.
    for (const auto step : {identify, read_parameters, read_prescale, read_protocol_version, attach_drives}) {
        if (const err_rec error = step(manager, state, name); error.failed()) return error;
    }
    // Counted as soon as the five steps are through, even if one of those below fails.
    ++manager.interface_count;
    if (const err_rec error = nc_net_if_init_nc_net_cyc(manager, state, name); error.failed()) return error;
    if (const err_rec error = await_running(manager, state, name); error.failed()) return error;
    // Only now, with the interface running, is the lack of drives reported. What follows needs a
    // first drive.
    if (drives.empty()) return report_empty_interface(manager, index, name);

    nc_plk_if_init_MN_PRes(manager, state);
    trace_network(drives.front(), state);
    return trace_and_check_settings(drives.front(), settings);
}

// ---- One drive ----

err_rec read_station_flags(NcMod& drive) {
    if (drive.phase.detailed > NetPhase::ChangingToSystem) drive.phase.cyclic_service = true;

    uint32_t flags = 0;
    const pl::Status result = driver_action(*drive.manager, drive.plk.ident, pl::Action::GetStationFlags, flags);
    // Any result but success leaves the station as not multiplexed, so with a driver that lacks
    // the query the drive is taken to be served in each network cycle.
    drive.plk.multiplexed = result == pl::kOk && (flags & pl::kStationMultiplexed) != 0;
    if (result == pl::kNotImplemented) {
        log_missing_driver_feature("Multiplexed", "Powerlink Library Info (Node):", drive.node);
    } else if (result != pl::kOk) {
        log_error(drive.node, "NodeNr (see info)");
        log_error(result, "plAction(GET_STATIONFLAG) (see info)");
        return {.number = NcErrorNumber::PlkStationFlagFailed, .info = result};
    }
    return {};
}

/// So many periods in cycles of the drive's task, and some more.
uint16_t task_cycles(const NcMod& drive, uint32_t periods, uint32_t period, uint32_t margin) {
    // Ten periods of 2000 us in a task of 800 us are 25 cycles, and a margin of 6 makes 31. The
    // division rounds down, which the margin makes up for. The task's cycle must not be 0, and a
    // result above 65535 is held there rather than wrapped.
    const uint64_t cycles = uint64_t{periods} * period / drive.timing.cycle + margin;
    return static_cast<uint16_t>(std::min<uint64_t>(cycles, std::numeric_limits<uint16_t>::max()));
}

}  // namespace

bool nc_net_if_init(nc_list& manager, err_rec& status, size_t interface_index) {
    const err_rec error = start_interface(manager, static_cast<uint8_t>(interface_index));
    // `status` is written only on a failure, so an earlier record in it survives a successful
    // start.
    if (error.failed()) status = error;
    return !error.failed();
}

void nc_net_GetPlActionIdentAllNcMod(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        // A drive that has failed already keeps its first error.
        if (drive.is_virtual() || drive.init_error.failed()) continue;
        // A real drive is without an interface if the start ended before attach_drives. The error
        // keeps such a drive apart from those whose interface can be read later.
        if (drive.plk.interface == nullptr) {
            drive.init_error = {.number = NcErrorNumber::PlkGetIdentFailed, .info = pl::kUnknownDevice};
            continue;
        }
        DriverName name;
        format_text(name.tail(), "PL%u/%u", drive.bus, drive.node);
        drive.init_error = look_up(manager, name, drive.plk.ident);
    }
}

bool nc_net_properties_NcMod(NcMod& drive, err_rec& status) {
    // The pointer is used without a test, so the drive must be a real one that has been tied to
    // its interface.
    const plk_if_state& interface = *drive.plk.interface;
    if (interface.multiplexing) {
        if (const err_rec error = read_station_flags(drive); error.failed()) {
            status = error;
            return false;
        }
    }
    const bool multiplexed = drive.plk.multiplexed;
    // A prescale of 0 counts as 1, so the period never becomes 0. A cycle of 400 us with a
    // prescale of 8 gives a multiplexed station a period of 3200 us, and other stations stay at
    // 400.
    const uint32_t period = interface.cycle_time * (multiplexed ? std::max(interface.mux_prescale, 1U) : 1);

    // In a task of 800 us, the period of 3200 gives 2 * 3200 / 800 + 1 = 9 cycles for the live
    // sign and 5 * 3200 / 800 + 6 = 26 for an answer. At 400 us the results are 2 and 11.
    drive.live_sign.limit = task_cycles(drive, kLiveSignCycles, period, 1);
    drive.timing.cyclic_timeout =
        task_cycles(drive, multiplexed ? kMultiplexedAnswerCycles : kAnswerCycles, period, kAnswerMarginInTaskCycles);
    // One more period is added to the value from attach_drives, as a multiplexed station may have
    // to wait that long for its turn.
    drive.acyclic.timeout = acyclic_timeout_ticks(interface.cycle_time) + period / RPS_TICK_USEC;
    if (drive.io_image.enabled) pace_io_image_channel(drive, period);
    return true;
}

}  // namespace krx
