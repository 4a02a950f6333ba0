// Tells the application how a job on a trace's data object has ended.
#pragma once

#include <optional>

#include "drive/include/nc_types.h"
#include "drive/services/transfers/transfer_status.h"
#include "platform/data_modules.h"

namespace krx {

/// `module` is 0 for a file, and nothing after a failure.
inline void show_result(NcDataObject& object, std::optional<ModuleIdent> module) {
    object.ident = module.value_or(0);
    raise_flag(module ? object.done : object.error);
}

}  // namespace krx
