// Actions that concern no NC object: all they need is in a request record.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

[[nodiscard]] NcIfResult McNcaction_pParStruct_execute(nc_list& manager, void* request, void* argument,
                                                       NcSubject subject, NcAction action);

/// Has the idle task create a data module. `object` is the one that asks, if any.
[[nodiscard]] NcIfResult post_data_module_request(const nc_list& manager, NcDataModuleRequest* request, NcObj* object);

}  // namespace krx
