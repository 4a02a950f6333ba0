// Finds a drive's data-block lists among the modules.
#include "drive/core/boot/data_block_lists.h"

#include "drive/core/network/block_transfer.h"
#include "drive/core/support/module_lookup.h"

namespace krx {

bool transfer_dbl_mod_dat(NcMod& drive) {
    constexpr BlockRules kRules{.reopen = false, .padded = false, .past_warnings = false};

    const nc_list& manager = *drive.manager;
    if (!manager.startup.needed) return true;

    ModuleCursor cursor;
    while (const auto module = search_next_nc_mod(manager.yt, NcDatModType::DataBlockList, kOwnSoftwareId, cursor)) {
        ncdatmod_info info{};
        if (read_ncdatmod_info(*module, info) != 0 || info.node != drive.node) continue;
        const Bytes block = read_section(*module, kDataSection).bytes;
        if (block.empty()) continue;
        const auto par_id = load_be<DrvParId>(info.par_id.data());
        if (!write_block(AcycAccess(drive, drive.boot.error), par_id, block, kRules)) return false;
    }
    return true;
}

}  // namespace krx
