/*
 * Binds the functions of the POWERLINK driver into the manager's table, finds a drive's interface
 * settings and station name, and writes driver failures to the error log. Binding has to succeed
 * before `driver_action` can call through that table.
 */
#include "drive/core/network/powerlink_driver.h"

#include "drive/core/support/error_log.h"

namespace krx {

bool nc_net_read_plk_fkt(nc_list& manager) {
    PowerlinkFunctions& plk = manager.plk;
    const auto bind = [](const char* name, auto& slot) { return get_p_global_function(name, slot, BindLevel::Error); };
    // The chain ends at the first function that cannot be bound: the slots before it are filled,
    // those after it are not tried.
    return bind("plConfig", plk.plConfig) && bind("plCECreate", plk.plCECreate) && bind("plCEDelete", plk.plCEDelete) &&
           bind("plState", plk.plState) && bind("plAction", plk.plAction) && bind("plAcycOpen", plk.plAcycOpen) &&
           bind("plAcycClose", plk.plAcycClose) && bind("plAcycRead", plk.plAcycRead) &&
           bind("plAcycInvite", plk.plAcycInvite) && bind("plAcycWrite", plk.plAcycWrite);
}

const PlkIf& configuration_of(const NcMod& drive) {
    return drive.manager->plk_interfaces[drive.interface_index];
}

std::span<NcMod> drives_of(const nc_list& manager, size_t interface_index) {
    return manager.drives_on(NcDriveKind::Powerlink, interface_index);
}

DriverName station_name(const NcMod& drive) {
    DriverName name;
    format_text(name.tail(), "%s.ST%u", interface_text(configuration_of(drive).name).c_str(), drive.node);
    return name;
}

// Logs the subject before the call, and returns the logged result as the record's info, so that
// log and record can be matched.
err_rec driver_failure(const char* subject, const char* call, NcErrorNumber number, pl::Status result) {
    log_error_text(subject);
    log_error(result, "%s", call);
    return {.number = number, .info = result};
}

void log_missing_driver_feature(const char* feature, const char* subject, uint32_t subject_number) {
    log_error(0, "Upgrade library if required");
    log_error(0, "'%s' not implemented", feature);
    log_error(subject_number, "%s", subject);
}

}  // namespace krx
