// The INIT and EXIT entries of the module.
#include <utility>

#include "drive/core/config/task_control.h"
#include "drive/core/model/entry_chain.h"
#include "drive/core/network/io_image_task.h"
#include "drive/core/support/error_log.h"
#include "drive/include/krx10man_module.h"
#include "drive/module/life_cycle.h"
#include "drive/services/diagnostics/vdg_interface.h"

namespace krx {
namespace {

void report(InitOutcome outcome) {
    if (outcome != InitOutcome::Failed && outcome != InitOutcome::NoAxis) return;
    log_numbers(LogNumber::StartUpFailed, kOwnSoftwareId,
                outcome == InitOutcome::NoAxis ? Severity::Warning : Severity::Error);
    reset_nc_list_ele();
}

/// In this order, so that no task is left posting to one that has gone.
void end_tasks(nc_list& manager) {
    nc_task_delete(manager.yt, manager.tasks.link);
    nc_task_delete(manager.yt, manager.tasks.application);
    nc_task_delete(manager.yt, manager.tasks.idle);
    delete_io_image_task(manager);
    for (TaskClassHooks& hooks : manager.hooks.classes) nc_task_delete(manager.yt, hooks.task);
    end_diagnostics(manager);
    nc_task_delete(manager.yt, manager.cams.task);
}

}  // namespace
}  // namespace krx

uint32_t nc_man_init(uint32_t phase) {
    if (phase == 0) krx::report(krx::nc_man_init_sys1());
    if (phase == 1) krx::report(krx::nc_man_init_sys2());
    return 0;
}

uint32_t nc_man_exit() {
    // The tasks are found through the module's own pointer, not the entry record's word: a failed phase 1 has
    // withdrawn the record but has left tasks that must not outlive the code.
    krx::nc_list* published = nullptr;
    const bool withdraw = krx::get_p_nc_list(published) == krx::NcIfResult::Ok && published != nullptr;
    if (krx::p_nc_list != nullptr) krx::end_tasks(*std::exchange(krx::p_nc_list, nullptr));

    // An entry record that leads to no manager is kept as it is, so that the next load takes it up again.
    if (!withdraw) return 0;
    krx::reset_nc_list_ele();
    if (krx::nc_list_ele* const element = krx::get_p_nc_list_ele().element) element->identifier = 0;
    return 0;
}
