// The input of a transfer, which is an NC data module or a file. For the idle task and the diagnostics task.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/include/nc_types.h"
#include "drive/services/transfers/data_file.h"
#include "drive/services/transfers/data_module.h"

namespace krx {

struct DataObject {
    Bytes data;  ///< A module's data stay valid until the module is replaced, a file's for as long as this object.
    ModuleIdent module = 0;                  ///< 0 for a file.
    uint8_t memory_type = kModuleMemoryRam;  ///< For a module that replaces this one.
    ModuleMemory file_content;
};

/// Of a module that was found.
[[nodiscard]] DataObject data_object_of(const ModuleLookup& found);

/// Every type but `DataModule` is a file. A module is found by `name.name` alone, and must be of type `expected`.
[[nodiscard]] std::optional<DataObject> nc_get_datobj_data(const nc_list& manager, NcDataObjectType type,
                                                           const FileName& name, NcDatModType expected,
                                                           err_rec& status);

}  // namespace krx
