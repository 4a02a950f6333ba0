// The modules "krx10bsl" and "krx10sys" of the target, and the system modules for the drives that they hold: one, or
// a container of several for different hardware, in either case possibly inside a wrapper.
#pragma once

#include <cstdint>
#include <span>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/heap.h"
#include "drive/core/support/module_lookup.h"

namespace krx {

struct HardwareRange {
    uint8_t lowest = 0;
    uint8_t highest = 0;

    [[nodiscard]] bool contains(uint8_t value) const { return value >= lowest && value <= highest; }
};

/// One system module, as it is sent to a drive.
struct NcSysModDescriptor {
    uint32_t offset = 0;  ///< In the target's module.
    DrvParId par_id{};
    SysModIdentity identity;
    HardwareRange types;
    HardwareRange revisions;
    uint8_t type_code = 0;  ///< The two ranges as the network trace shows them.
    uint8_t revision_code = 0;
};

[[nodiscard]] bool ncmod_compatibel_to_ncsysmod_krx(const NcMod& drive, const NcSysModDescriptor& module);

/// Keeps a module of the target in place for as long as it lives.
class SysModImage {
public:
    SysModImage(nc_list& manager, const ncmod_properties& module, SysModKind kind);
    SysModImage(const SysModImage&) = delete;
    SysModImage& operator=(const SysModImage&) = delete;
    ~SysModImage() { ncMoDetach(); }

    /// Must succeed before anything is read.
    [[nodiscard]] bool ncMoAttach();

    /// Finds the system modules. There are none after an error, and also none, without one, when a header cannot be
    /// read or memory runs out.
    [[nodiscard]] err_rec init_ncsysmod();

    [[nodiscard]] std::span<const NcSysModDescriptor> modules() const { return modules_; }

    /// False unless all of `buffer` could be filled.
    [[nodiscard]] bool ncMoRead(MutableBytes buffer, uint32_t offset) const;

private:
    void ncMoDetach();
    [[nodiscard]] err_rec invalid() const;
    [[nodiscard]] err_rec read_descriptors(uint64_t offset, size_t count);
    void clear_ncsysmod_struct();

    nc_list& manager_;
    ncmod_properties module_;
    SysModKind kind_;
    bool attached_ = false;
    HeapBuffer memory_;
    std::span<NcSysModDescriptor> modules_;
};

}  // namespace krx
