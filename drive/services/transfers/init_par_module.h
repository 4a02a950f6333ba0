// Loads an axis structure from an init-parameter module, and saves it into one. The idle task.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Enters the module that the object's axis structure names, and leaves its ident there.
[[nodiscard]] bool rzt_cmd_load_init_par(NcObj& object, err_rec& status);

struct InitParSave {
    std::string_view name;
    uint32_t window_start = 0;  ///< The bytes of the structure to save; the module keeps what it has for all others.
    uint32_t window_length = NcAxisStruct::kStatedSize;
    bool must_exist = false;  ///< Otherwise a new module is modelled on the one that the project started with.
};

/// The module's chunks say which fields are saved.
[[nodiscard]] std::optional<ModuleIdent> rzt_cmd_save_init_par(const NcObj& object, err_rec& status,
                                                               const InitParSave& save);

}  // namespace krx
