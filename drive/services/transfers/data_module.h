// Creates NC data modules and writes into them. For the idle task and the diagnostics task.
// A failure sets the number of `status` and, where the number has one, its information; success leaves it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"
#include "drive/core/support/module_lookup.h"

namespace krx {

/// The version of every module that the manager creates on its own account.
inline constexpr uint16_t kOwnDataModuleVersion = 0x1000;

/// An owned, zero-filled block of module memory.
class ModuleMemory {
public:
    ModuleMemory() = default;
    ModuleMemory(ModuleMemory&& other) noexcept : block_(other.release()) {}
    ModuleMemory& operator=(ModuleMemory&& other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~ModuleMemory();

    /// Fails with ModuleNoMemory and the length.
    [[nodiscard]] static std::optional<ModuleMemory> allocate(uint32_t length, err_rec& status,
                                                              uint8_t memory_type = kModuleMemoryRam);

    [[nodiscard]] MutableBytes bytes() const { return block_; }

    /// For a block that the module table has taken over.
    MutableBytes release() { return std::exchange(block_, {}); }

private:
    MutableBytes block_;
};

/// An information record with its other fields zero.
[[nodiscard]] ncdatmod_info make_ncdatmod_info(NcDatModType type, uint8_t software_id,
                                               uint16_t version = kOwnDataModuleVersion);

struct NewDataModule {
    std::string_view name;
    ncdatmod_info info;
    Bytes part1;  ///< The data: both parts, then the blank bytes.
    Bytes part2;
    uint32_t blank_length = 0;  ///< Room to fill later, with `ncdatmod_write`.
    uint16_t version = kOwnDataModuleVersion;
    uint8_t memory_type = kModuleMemoryRam;
};

struct InstalledModule {
    ModuleIdent ident = 0;
    uint8_t* data = nullptr;
};

/// Builds a module and installs it in place of any data module of its name. The parts may lie in that module.
[[nodiscard]] std::optional<InstalledModule> ncdatmod_create(const nc_list& manager, const NewDataModule& module,
                                                             err_rec& status);

/// Seals and installs a finished image, which has room for its checksums. On a failure the image is freed.
[[nodiscard]] std::optional<ModuleIdent> kxmod_checksum_and_install(const nc_list& manager, ModuleMemory image,
                                                                    err_rec& status);

/// Writes at `offset` of an installed module's data.
[[nodiscard]] bool ncdatmod_write(const nc_list& manager, ModuleIdent module, uint32_t offset, Bytes data,
                                  err_rec& status);

/// A name in the form that a module's header has.
[[nodiscard]] std::optional<KxName> pack_module_name(std::string_view name, err_rec& status);

/// Keeps a result from replacing a module that holds something else: true when the name is free or belongs to an NC
/// data module of this type. Fails with DataModuleNotData, DataModuleWrongType or DataModuleTypeUnreadable.
[[nodiscard]] bool may_replace_module(const nc_list& manager, std::string_view name, NcDatModType type,
                                      err_rec& status);

}  // namespace krx
