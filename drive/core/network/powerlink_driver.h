// The manager's side of the POWERLINK driver: binding it, the names that it goes by, and reporting its failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/text.h"
#include "platform/powerlink.h"

namespace krx {

/// Init phase 0. False, and logged, at the first function that the driver lacks.
[[nodiscard]] bool nc_net_read_plk_fkt(nc_list& manager);

/// Runs an action whose argument and answer are one record.
template <typename Record>
[[nodiscard]] pl::Status driver_action(const nc_list& manager, uint32_t ident, pl::Action action, Record& record) {
    return manager.plk.plAction(ident, action, &record, sizeof(Record));
}

using DriverName = FixedText<63>;

/// Of a drive on a POWERLINK interface, real or simulated.
[[nodiscard]] const PlkIf& configuration_of(const NcMod& drive);

/// The drives of a POWERLINK interface, real and simulated.
[[nodiscard]] std::span<NcMod> drives_of(const nc_list& manager, size_t interface_index);

/// Such as "IF3.ST12".
[[nodiscard]] DriverName station_name(const NcMod& drive);

/// Logs what a failed call was about, then the call with its result, and gives the error record for it.
[[nodiscard]] err_rec driver_failure(const char* subject, const char* call, NcErrorNumber number, pl::Status result);

/// For something that an older driver does not implement, and that the manager can do without.
void log_missing_driver_feature(const char* feature, const char* subject, uint32_t subject_number);

}  // namespace krx
