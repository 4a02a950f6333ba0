// Asks a drive, over the acyclic channel, what hardware it is and which system modules it carries.
#pragma once

#include <cstdint>

#include "drive/core/boot/drive_group.h"

namespace krx {

/// The drive parameter under which a system module is read and written.
[[nodiscard]] constexpr DrvParId module_parameter(SysModKind kind) {
    return kind == SysModKind::BootLoader ? DrvParId::BootLoaderModule : DrvParId::SystemModule;
}

/// Where section 0 of a system module begins to tell about the hardware, and what comes where from there.
inline constexpr uint32_t kModuleHardwareOffset = 29;
inline constexpr size_t kModuleHardwareType = 0;
inline constexpr size_t kModuleHardwareRevision = 3;

/// Traces which hardware a drive's operating system is built for.
void trace_module_hardware(NcMod& drive, const ParData& hardware);

/// Reads the identification block, which tells everything at once. Older drives lack it, so a failure is no error.
[[nodiscard]] bool read_korvex_ident_data(NcMod& drive);

/// The same, but takes only what it says about one module, and leaves the drive's records of both as they are.
[[nodiscard]] bool read_korvex_ident_data(NcMod& drive, SysModKind kind, DrvSysMod& module);

/// Reads about one module parameter by parameter. That the drive has no such module is no failure.
[[nodiscard]] bool read_drv_sysmod_dat(NcMod& drive, SysModKind kind, DrvSysMod& module, err_rec& status);

/// Ends any block access that an earlier user has left open.
[[nodiscard]] bool abort_drv_block_access(NcMod& drive, err_rec& status);

/// Identifies a drive without its identification block. False with `boot.error`.
[[nodiscard]] bool identify_by_parameters(NcMod& drive);

enum class IdentificationPass : uint8_t { First = 0, AfterCyclicRead = 1 };

/// The first pass leaves out a drive that has no identification block and can be asked cyclically; the second takes
/// those for which that failed.
void GetNcSysModDat_Acyclic_AllNcMod(nc_list& manager, IdentificationPass pass);

/// Settles how many channels the drive has, and tells the project's objects on any others.
void init_ncmod_max_channel(NcMod& drive);

/// A drive in the controller or a simulated one carries the version of its library, and no modules of its own.
void HVL_Node_InitNcSysModDat(NcMod& drive, uint8_t hardware_type, uint16_t version, ModuleIdent library);

/// Whether the drive lacks an operating system that works with this manager. If so, `boot.error` says why.
[[nodiscard]] bool ncsys_error(NcMod& drive);

/// Three channels do not fit into the basic frame layout. False with `boot.error`.
[[nodiscard]] bool plk_PDO_Mapping_defined_ok(NcMod& drive);

}  // namespace krx
