/*
 * Runs the manager's additional cyclic work in other task classes, with one TaskClassHooks record
 * for each class. init_task_class_hooks has to come first, since the task finds its manager and
 * class in that record. install_mc_taskclass_function creates the task, and the other installers
 * then set flags that mc_cyc_us_task_TK_begin_funct looks at in each cycle. Work can so be added
 * to a task that is already running, which is why a hook's function is stored before its flag.
 */
#include "drive/core/network/hook_tasks.h"

#include <atomic>
#include <optional>

#include "drive/core/config/task_control.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/coupling_copy.h"
#include "drive/core/network/list_pipeline.h"
#include "drive/core/network/powerlink_driver.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// ---- One cycle ----

void call(TcHookRec& hook, uint8_t task_class) {
    // A hook without a function is passed over, so `plcopen` may be set while the library has not
    // entered one.
    if (hook.function != nullptr) hook.function(task_class, hook.argument, &hook);
}

enum class HvlPhase : uint8_t { Before, After };

void extra_HVL_task_TK_begin_funct(nc_list& manager, HvlPhase phase) {
    HvlSetup& hvl = manager.hvl;
    const uint8_t task_class = hvl.other_task_class;
    if (phase == HvlPhase::After) return hvl.library_in(task_class)->run_cycle();

    // With its own time the manager sets the system time here; otherwise it comes from the
    // driver's variable, which extra_HVL_task_install creates. Stamps are worked out only in the
    // second case, and before the copy that writes them behind the values.
    if (manager.cycle.own_time) {
        hvl.system_time = manager.now();
    } else if (manager.coupling.stamped[kInControllerSlot]) {
        nw_coupling_timestamp_function(manager, task_class, hvl.system_time);
    }
    // One bit for each transport; zero means that there is nothing to copy in this class.
    if (const uint8_t selection = manager.coupling.selection[kInControllerSlot]) {
        nw_coupling_copy_function(manager, task_class, selection);
    }
}

void mc_cyc_us_task_TK_begin_funct(void* argument) {
    const TaskClassHooks& hooks = *static_cast<TaskClassHooks*>(argument);
    nc_list& manager = *hooks.manager;
    const bool in_controller = hooks.in_controller;

    if (in_controller) extra_HVL_task_TK_begin_funct(manager, HvlPhase::Before);
    call_function_hook(manager, hooks.task_class);
    NcNetCyc_Global_Funct(manager, hooks.task_class);
    if (hooks.plcopen) call(manager.hooks.plcopen, hooks.task_class);
    // The computed drives run last, when the coupled values, the function hook, the network work
    // and the PLCopen hook of the same cycle have had their turn.
    if (in_controller) extra_HVL_task_TK_begin_funct(manager, HvlPhase::After);
}

void mc_cyc_us_task_TK_begin(void* argument) {
    run_every_cycle(mc_cyc_us_task_TK_begin_funct, argument);
}

// ---- PLCopen cyclic data ----

std::optional<uint32_t> get_NcObj_tc_CycDat_PLCopen(NcMod& drive, const NcObj& object) {
    // An empty text gives no value, which leaves the choice to the next source. A "0" is a value,
    // and later selects the manager's own class.
    if (object.deployment == nullptr || object.deployment->plcopen_cyclic_data_task_class.empty()) return std::nullopt;
    const uint32_t task_class = decimal_value(object.deployment->plcopen_cyclic_data_task_class);
    write_info_net_trace_pardat1B(drive, TraceScope::Drive, object.trace_extra(), object.channel,
                                  NetTraceCode::CyclicDataTaskClass, static_cast<uint8_t>(task_class));
    return task_class;
}

}  // namespace

void init_task_class_hooks(nc_list& manager) {
    for (uint8_t task_class = TC_FIRST; task_class <= TC_LAST; ++task_class) {
        TaskClassHooks& hooks = manager.hooks.of(task_class);
        hooks.manager = &manager;
        hooks.task_class = task_class;
        format_text(hooks.task.name, "Krx10McCycTC%u", task_class);
    }
}

void call_function_hook(nc_list& manager, uint8_t task_class) {
    TaskClassHooks& hooks = manager.hooks.of(task_class);
    if (hooks.has_function) call(hooks.function, task_class);
}

bool install_mc_taskclass_function(nc_list& manager, err_rec& status, uint8_t task_class) {
    TaskClassHooks& hooks = manager.hooks.of(task_class);
    // A cycle time other than zero is the sign that the task exists. It is therefore stored only
    // after everything has succeeded, and a failed attempt can be repeated.
    if (hooks.cycle_time != 0) return true;
    uint32_t cycle_time = 0;
    if (const int32_t result = GetTaskclassCycleTime(task_class, &cycle_time)) {
        return set_error(status, CycleTimeUnreadable, static_cast<uint32_t>(result));
    }
    if (!install_cyclic_work(manager.yt, task_class, hooks.task, mc_cyc_us_task_TK_begin_funct, mc_cyc_us_task_TK_begin,
                             &hooks)) {
        return set_error(status, CyclicTaskCreateFailed);
    }
    hooks.cycle_time = cycle_time;
    return true;
}

void install_function_hook(nc_list& manager, NcHookRequest& request, err_rec& status) {
    const uint8_t task_class = request.task_class;
    const bool in_range =
        task_class >= TC_FIRST && task_class <= TC_LAST;  // The application may have changed it since.
    // The range is tested first because the class is used as an index. The manager's own class
    // gets no additional task.
    const bool runs = in_range && (task_class == manager.cycle.task_class ||
                                   install_mc_taskclass_function(manager, status, task_class));
    if (!runs) {
        write_global_ncman_err_net_trace(manager, status);
    } else if (TaskClassHooks& hooks = manager.hooks.of(task_class); !hooks.has_function) {
        // The function goes in before the flag, as call_function_hook may look at both from the
        // running task. If the class has a function already, the new one is not taken, yet the
        // request still counts as installed.
        hooks.function = request.hook;
        hooks.has_function = true;
    }
    // Written last, so that whoever reads kInstalled in another task finds the hook in place.
    std::atomic_ref(request.result) = runs ? NcHookRequest::kInstalled : NcHookRequest::kFailed;
}

bool init_mc_taskclass_function(NcMod& drive, err_rec& status, uint8_t channel, uint8_t& task_class) {
    nc_list& manager = *drive.manager;
    const auto of_axis = get_NcObj_tc_CycDat_PLCopen(drive, drive.axis(channel));
    const auto of_virtual_axis = get_NcObj_tc_CycDat_PLCopen(drive, drive.virtual_axis(channel));
    // Both objects of a channel share its data, so two explicit choices must agree: "3" and "5"
    // are an error, while "3" and an empty text give 3.
    if (of_axis && of_virtual_axis && of_axis != of_virtual_axis) {
        return set_error(status, CyclicDataTaskClassConflict, channel + 1);
    }
    // The axis goes before the virtual axis, and both before the configuration. A result of 0
    // stands for the manager's class.
    const uint32_t wanted = of_axis.value_or(of_virtual_axis.value_or(configuration_of(drive).plcopen_task_class));
    if (wanted > kLastCyclicDataTaskClass) {
        return set_error(status, AxisCyclicDataTaskClassInvalid, kLastCyclicDataTaskClass);
    }

    task_class = wanted != 0 ? static_cast<uint8_t>(wanted) : manager.cycle.task_class;
    if (task_class == manager.cycle.task_class) return true;
    if (drive.transport == Transport::Simulated) return set_error(status, CyclicDataTaskClassSimulated);

    TaskClassHooks& hooks = manager.hooks.of(task_class);
    if (hooks.plcopen) return true;
    log_info(0, "%s: PLCopen_CyclicData activated", hooks.task.name.data());
    // The flag takes the result, so after a failure the next call tries again instead of relying
    // on a task that is not there.
    hooks.plcopen = install_mc_taskclass_function(manager, status, task_class);
    return hooks.plcopen;
}

bool extra_HVL_task_install(nc_list& manager, err_rec& status) {
    constexpr const char* kVariable = "%ID.SYSTIME";
    const uint8_t task_class = manager.hvl.other_task_class;
    // With its own time the manager needs no such variable, as the cycle sets `system_time`
    // itself.
    if (!manager.cycle.own_time) {
        uint32_t handle = 0;
        const pl::Status result =
            manager.plk.plCECreate(kVariable, &manager.hvl.system_time, static_cast<int8_t>(task_class), &handle);
        if (result != pl::kOk) {
            log_error(0, "plCECreate(%s)=%u for tc_no=%u", kVariable, unsigned{result}, task_class);
            return set_error(status, HvlStartFailed);
        }
    }
    // The flags follow only once the task exists. A cycle that runs in between simply leaves out
    // the work that they stand for.
    if (!install_mc_taskclass_function(manager, status, task_class)) return false;
    TaskClassHooks& hooks = manager.hooks.of(task_class);
    hooks.plcopen = true;
    hooks.in_controller = true;
    return true;
}

}  // namespace krx
