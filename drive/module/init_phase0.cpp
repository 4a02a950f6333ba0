// Init phase 0: checks the platform, reads the project, lays the manager out, publishes it and starts the idle task.
#include <array>
#include <atomic>
#include <cinttypes>
#include <new>

#include "drive/core/config/configuration_reader.h"
#include "drive/core/config/error_text_modules.h"
#include "drive/core/config/init_parameters.h"
#include "drive/core/config/manager_layout.h"
#include "drive/core/config/nc_objects.h"
#include "drive/core/config/parameter_tables.h"
#include "drive/core/config/simulation.h"
#include "drive/core/config/task_control.h"
#include "drive/core/model/entry_chain.h"
#include "drive/core/model/library_entries.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/runtime/idle_task.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/status.h"
#include "drive/module/life_cycle.h"
#include "drive/services/diagnostics/vdg_interface.h"

namespace krx {
namespace {

using enum InitOutcome;
using enum NcErrorNumber;

struct Phase0 {
    StartupSummary summary;
    nc_list_ele* element = nullptr;
    nc_list* manager = nullptr;  ///< From `lay_out_manager` on.

    [[nodiscard]] bool has_module(std::string_view name) const {
        return get_ncmod_properties_by_name(summary.functions, name).found();
    }
};

InitOutcome fail_with_text(uint32_t value, const char* text) {
    log_error(value, "%s", text);
    return Failed;
}

InitOutcome fail_with_number(LogNumber number, uint32_t value = kOwnSoftwareId) {
    log_numbers(number, value);
    return Failed;
}

InitOutcome stop_with(nc_list& manager, NcErrorNumber number, uint32_t info = 0) {
    set_error(manager.init_error, number, info);
    return Stop;
}

bool kernel_object_exists(const char* name) {
    RtkIdent ident = 0;
    return RtkGetIdent(name, &ident) == RTK_OK;
}

// The platform.

InitOutcome check_operating_system(Phase0& phase) {
    if (!YT_has_min_version(text_in(GetRpsAnchorAddress(0)->os_version), "V282")) {
        return fail_with_text(0, "KRX10MAN: QL4 YT < V2.82");
    }
    return InitYtFunct(phase.summary.functions) ? Continue : fail_with_text(0, "YT functions not available");
}

InitOutcome look_at_modules(Phase0& phase) {
    StartupSummary& summary = phase.summary;
    summary.own_module = get_ncmod_properties_by_name(summary.functions, "krx10man");
    if (!summary.own_module.found()) return fail_with_number(LogNumber::OwnModuleMissing);
    // Both would drive the same networks.
    if (phase.has_module("LvtKrxDrv")) {
        return fail_with_text(kOwnSoftwareId, R"("krx10man" and "LvtKrxDrv" exist on target)");
    }
    summary.mc_library_present = phase.has_module("krx10_mc");
    summary.simulation_target = GetRpsAnchorAddress(0)->target_kind == RPS_TARGET_SIMULATION;
    return Continue;
}

InitOutcome withdraw_earlier_load(Phase0& /*phase*/) {
    reset_nc_list_ele();
    return stop_unless(GetRpsAnchorAddress(0)->service_mode == 0);
}

InitOutcome join_anchor_chain(Phase0& phase) {
    const ChainPosition position = get_p_nc_list_ele();
    if (position.result != NcIfResult::Ok) return fail_with_number(LogNumber::AnchorChainBroken);
    phase.element = position.element;
    if (phase.element != nullptr) return Continue;

    HeapBuffer memory;
    if (memory.allocate(sizeof(nc_list_ele)) != 0) return fail_with_number(LogNumber::NoMemory);
    phase.element =
        new (memory.release().data()) nc_list_ele{.kind = nc_list_ele::kKind, .identifier = nc_list_ele::kIdentifier};
    if (position.predecessor != nullptr) {
        position.predecessor->next = phase.element;
    } else {
        GetRpsAnchorAddress(0)->nc_manager_chain = phase.element;
    }
    return Continue;
}

// The project.

InitOutcome read_configuration(Phase0& phase) {
    err_rec status;
    const ConfigResult result = read_nc_cfg(phase.summary, status);
    if (result == ConfigResult::Ok) return Continue;
    if (status.info != 0) log_numbers(LogNumber::ConfigurationErrorInfo, status.info);
    if (status.failed()) log_numbers(LogNumber::ConfigurationError, static_cast<uint16_t>(status.number));
    return result == ConfigResult::NoAxis ? NoAxis : Failed;
}

InitOutcome check_interface_kinds(Phase0& phase) {
    const bool has_can = !phase.summary.can.empty();
    const bool has_none = phase.summary.powerlink.empty() && phase.summary.hvl.empty();
    if (has_can) log_numbers(LogNumber::ConfigurationError, static_cast<uint16_t>(CanNotSupported));
    if (has_none) log_numbers(LogNumber::ConfigurationError, static_cast<uint16_t>(NoInterfaceConfigured));
    return fail_unless(!has_can && !has_none);
}

InitOutcome lay_out_manager(Phase0& phase) {
    const uint32_t size = nc_list_size(phase.summary);
    HeapBuffer memory;
    if (memory.allocate(size) != 0) return fail_with_number(LogNumber::NoMemory, size);
    phase.manager = p_nc_list = &nc_list_init(memory.release(), phase.summary);
    phase.summary.memory.release();
    if (!phase.manager->flags.has(ManagerFlags::kUserLogEvents)) phase.manager->yt.UserLogEvent = nullptr;
    return Continue;
}

/// One library serves one task class, so a second class takes a copy of it.
InitOutcome assign_hvl_task_classes(Phase0& phase) {
    const uint8_t own = phase.summary.hvl_own_task_class;
    const uint8_t other = phase.summary.hvl_other_task_class;
    HvlSetup& hvl = phase.manager->hvl;
    hvl.other_task_class = other;
    if (other == 0) return Continue;

    log_info(kOwnSoftwareId, "KRX10HVL: TaskClassNumber = %u", hvl.libraries[0].configuration.task_class);
    if (own != 0) {
        log_info(kOwnSoftwareId, "KRX10HVL2: TaskClassNumber = %u", other);
        if (const auto copy = phase.manager->yt.CopyKxmModuleByName) {
            log_info(copy("krx10hvl", "krx10hvl2"), "CopyKxModule(krx10hvl)");
        }
    }
    return fail_unless(nc_get_taskclass_info(other, hvl.cycle_time, hvl.max_cycle_time) == None);
}

InitOutcome start_network_trace(Phase0& phase) {
    NcMod& drive = phase.manager->first_drive();
    if (phase.manager->simulation_target) {
        log_info(0, "YTsim: KORVEX Simulation");
        write_global_info_net_trace(drive, TraceScope::Global, net_trace_code(DrvParId::SimulationCommand), 1);
    }
    get_p_netdat_NoNetTrace = true;
    write_info_net_trace_pardat1B(drive, TraceScope::Global, 0, 0, NetTraceCode::ManagerStart, 0);
    return Continue;
}

InitOutcome prepare_hooks_and_simulation(Phase0& phase) {
    init_task_class_hooks(*phase.manager);
    return fail_unless(Init_SIM_NcCfg(*phase.manager));
}

InitOutcome bind_network_driver(Phase0& phase) {
    return fail_unless(nc_net_read_plk_fkt(*phase.manager));
}

InitOutcome enter_init_parameters(Phase0& phase) {
    read_initpar_mod(*phase.manager);
    nc_obj_init_after_read_initpar_mod(*phase.manager);
    return Continue;
}

InitOutcome publish(Phase0& phase) {
    phase.element->manager = phase.manager;
    phase.element->link_header = &phase.manager->link;
    phase.element->ncaccess_hw = ncaccess_hw;
    // Last the word by which readers tell that the others are valid.
    std::atomic_thread_fence(std::memory_order_release);
    phase.element->ncalloc_hw = ncalloc_hw;
    return Continue;
}

InitOutcome read_error_texts(Phase0& phase) {
    return stop_unless(read_nc_etx(*phase.manager));
}

// Kernel objects.

InitOutcome create_idle_fifo(Phase0& phase) {
    constexpr const char* kName = "Krx10MsgFifo";
    constexpr uint32_t kMessagesPerDrive = 10;
    nc_list& manager = *phase.manager;
    if (kernel_object_exists(kName)) return stop_with(manager, IdleFifoExists);
    const uint32_t capacity = manager.drives.size() * kMessagesPerDrive * sizeof(NcIdleTaskMsg);
    const RtkStatus status = RtkCreateFifo(kName, capacity, 0, &manager.tasks.idle_fifo);
    return status == RTK_OK ? Continue : stop_with(manager, IdleFifoCreateFailed, status);
}

uint32_t idle_task_priority(uint32_t wanted) {
    constexpr uint32_t kLowest = 10;
    constexpr uint32_t kHighest = 220;
    if (wanted >= kLowest && wanted <= kHighest) return wanted;
    if (wanted > kHighest) {
        log_warning(0, "PrioNcIdleTask > 220 => %" PRIu32, kLowest);
    } else if (wanted != 0) {
        log_warning(0, "PrioNcIdleTask < %" PRIu32 " => %" PRIu32, kLowest, kLowest);
    }
    return kLowest;
}

InitOutcome create_idle_task(Phase0& phase) {
    constexpr uint32_t kStackSize = 16384;
    nc_list& manager = *phase.manager;
    nc_task& task = manager.tasks.idle;
    text_string_copy(task.name, "Krx10NcIdleTask");
    if (kernel_object_exists(task.name.data())) return stop_with(manager, IdleTaskExists);
    const uint32_t priority = idle_task_priority(phase.summary.idle_task_priority);
    const RtkStatus status =
        RtkCreateTask(task.name.data(), priority, kStackSize, kStackSize, 0, nc_man, &manager, &task.ident);
    return status == RTK_OK ? Continue : stop_with(manager, IdleTaskCreateFailed, status);
}

InitOutcome create_critical_sections(Phase0& phase) {
    struct Row {
        CriticalSection& section;
        const char* name;
        NcErrorNumber exists;
        NcErrorNumber not_created;
    };
    nc_list& manager = *phase.manager;
    const Row rows[] = {
        {manager.locks.busy_flags, "Krx10CmdSema", CommandSectionExists, CommandSectionCreateFailed},
        {manager.trace.section, "Krx10NetTrCritS", NetTraceSectionExists, NetTraceSectionCreateFailed},
        {manager.locks.global_data, "Krx10GlVarCritS", GlobalSectionExists, GlobalSectionCreateFailed},
        {manager.locks.coupling, "Krx10NwcCritS", CouplingSectionExists, CouplingSectionCreateFailed},
    };
    for (const Row& row : rows) {
        if (kernel_object_exists(row.name)) return stop_with(manager, row.exists);
        if (const RtkStatus status = row.section.create(row.name)) return stop_with(manager, row.not_created, status);
    }
    return Continue;
}

// What only a manager that is going to run needs.

InitOutcome stop_at_init_error(Phase0& phase) {
    return stop_unless(!phase.manager->init_error.failed());
}

InitOutcome read_parameter_tables(Phase0& phase) {
    if (const uint8_t off = phase.summary.parameter_tables_off) {
        write_info_net_trace_pardat1B(phase.manager->first_drive(), TraceScope::Global, 0, 0,
                                      NetTraceCode::ConfigParTablesOff, off);
    } else {
        read_p_cfg_krx_par(*phase.manager, phase.summary.configuration_module);
    }
    return Continue;
}

InitOutcome install_diagnostics(Phase0& phase) {
    VdgMotionInit(*phase.manager);
    return Continue;
}

// clang-format off
constexpr InitStep<Phase0> kSteps[] = {
    check_operating_system,
    look_at_modules,
    withdraw_earlier_load,
    join_anchor_chain,
    read_configuration,
    check_interface_kinds,
    lay_out_manager,
    assign_hvl_task_classes,
    start_network_trace,
    prepare_hooks_and_simulation,
    bind_network_driver,
    enter_init_parameters,
    publish,
    read_error_texts,
    create_idle_fifo,
    create_idle_task,
    create_critical_sections,
    stop_at_init_error,
    read_parameter_tables,
    install_diagnostics,
};
// clang-format on

}  // namespace

InitOutcome nc_man_init_sys1() {
    Phase0 phase;
    return run_steps<Phase0>(kSteps, phase);
}

}  // namespace krx
