// The initial parameters that section 1 of the configuration module holds for the drives.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Opens each entry of a configured table; `length` bytes of data follow. An ID of 0 alone ends the table.
struct KrxParDescriptor {
    DrvParId par_id;
    uint16_t min_version;  ///< Of the drive's operating system.
    uint16_t length;
};
static_assert(sizeof(KrxParDescriptor) == 6);

/// Gives each drive channel its table. A failure is the manager's init error. Init phase 0.
void read_p_cfg_krx_par(nc_list& manager, const ncmod_properties& configuration_module);

/// Whether an entry with `count` data bytes at `offset`, and an ID behind it, lie inside the section.
[[nodiscard]] bool krx_par_desc_valid(uint32_t offset, uint32_t section_length, uint32_t count, uint32_t max_count,
                                      err_rec& status);

}  // namespace krx
