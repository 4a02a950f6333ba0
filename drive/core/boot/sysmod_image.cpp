// Reads the headers of system modules. Their numbers are big-endian, and none is trusted.
#include "drive/core/boot/sysmod_image.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <optional>

#include "drive/core/model/net_trace.h"
#include "drive/core/support/text.h"

namespace krx {
namespace {

constexpr uint8_t kSystemModuleType = 'O';
constexpr uint8_t kWrapperType = 'A';

// Type codes that are no range.
constexpr uint8_t kContainer = 254;
constexpr uint8_t kExtendedType = 255;

struct SystemSection0 {
    ModuleStamp stamp;
    uint8_t reserved;
    uint8_t type_code;
    std::array<uint8_t, 2> par_id;
    uint8_t revision_code;
    uint8_t extended_type;

    uint16_t version() const { return static_cast<uint16_t>(stamp.version << 8 | stamp.revision); }
};
static_assert(sizeof(SystemSection0) == 34 && offsetof(SystemSection0, type_code) == 29);

/// The first bytes of a module, which hold its section 0.
struct Head {
    std::array<uint8_t, 512> bytes;

    ModuleHeader header() const { return load_le<ModuleHeader>(bytes.data()); }
    uint32_t section_offset(uint32_t section) const { return load_be<uint32_t>(&bytes[module_section_entry(section)]); }

    std::optional<SystemSection0> section0() const {
        const auto section = slice(Bytes(bytes), section_offset(0), sizeof(SystemSection0));
        if (!section) return std::nullopt;
        return load_le<SystemSection0>(section->data());
    }
};

HardwareRange nibble_range(uint8_t code) {
    return {static_cast<uint8_t>(code >> 4), static_cast<uint8_t>(code & 0x0F)};
}

bool is_offset(uint64_t value) {
    return value <= std::numeric_limits<uint32_t>::max();
}

std::optional<NcSysModDescriptor> init_ncsysmod_krx(const Head& head, uint32_t offset) {
    const auto section = head.section0();
    const auto length = load_be<uint32_t>(head.header().length.data());
    if (!section || length == 0 || !is_offset(uint64_t{offset} + length)) return std::nullopt;

    const bool extended = section->type_code == kExtendedType;
    const uint8_t type = section->extended_type;
    return NcSysModDescriptor{.offset = offset,
                              .par_id = load_be<DrvParId>(section->par_id.data()),
                              .identity = {length, section->version(), section->stamp.revision_date},
                              .types = extended ? HardwareRange{type, type} : nibble_range(section->type_code),
                              .revisions = nibble_range(section->revision_code),
                              .type_code = extended ? type : section->type_code,
                              .revision_code = section->revision_code};
}

}  // namespace

bool ncmod_compatibel_to_ncsysmod_krx(const NcMod& drive, const NcSysModDescriptor& module) {
    return module.types.contains(drive.identity.hardware_type) &&
           module.revisions.contains(drive.identity.hardware_revision);
}

SysModImage::SysModImage(nc_list& manager, const ncmod_properties& module, SysModKind kind)
    : manager_(manager), module_(module), kind_(kind) {}

bool SysModImage::ncMoAttach() {
    if (module_.handle == nullptr) return true;
    attached_ = manager_.yt.moAttach(module_.handle) != 0;
    return attached_;
}

void SysModImage::ncMoDetach() {
    if (attached_) manager_.yt.moDetach(module_.handle);
}

bool SysModImage::ncMoRead(MutableBytes buffer, uint32_t offset) const {
    if (module_.handle != nullptr) {
        const int32_t read = manager_.yt.moReadS(module_.handle, buffer.data(), offset, buffer.size());
        return read == static_cast<int32_t>(buffer.size());
    }
    // The older interface leaves it to the reader to stay inside the module.
    const auto length = load_be<uint32_t>(module_.address + offsetof(ModuleHeader, length));
    const auto source = slice(Bytes(module_.address, length), offset, buffer.size());
    if (source) std::ranges::copy(*source, buffer.begin());
    return source.has_value();
}

err_rec SysModImage::invalid() const {
    return {.number = kind_ == SysModKind::BootLoader ? NcErrorNumber::BootLoaderModuleInvalid
                                                      : NcErrorNumber::SystemModuleInvalid};
}

err_rec SysModImage::init_ncsysmod() {
    NcMod& tracer = manager_.first_drive();
    Head head{};
    if (!ncMoRead(head.bytes, 0)) return {};
    write_info_net_trace_pardat1B(tracer, TraceScope::Global, 0, 0, NetTraceCode::ModuleKind, head.header().type);

    const bool wrapped = head.header().type == kWrapperType;
    const uint32_t base = wrapped ? head.section_offset(1) : 0;
    if (wrapped && !ncMoRead(head.bytes, base)) return {};
    const auto section = head.section0();
    if (head.header().type != kSystemModuleType || !section) return invalid();

    if (kind_ == SysModKind::System) {
        if (!versions_compatible(section->version(), manager_.version)) {
            write_global_info_net_trace(tracer, TraceScope::Global, net_trace_code(DrvParId::ModuleVersion),
                                        section->version());
            return {.number = NcErrorNumber::SystemModuleIncompatible};
        }
        manager_.startup.system_on_target = true;
    }
    if (section->type_code != kContainer) return read_descriptors(base, 1);
    const auto members = static_cast<uint8_t>(head.header().section_count - 1);
    return read_descriptors(uint64_t{base} + head.section_offset(1), members);
}

err_rec SysModImage::read_descriptors(uint64_t offset, size_t count) {
    if (!is_offset(offset)) return invalid();
    if (count == 0 || memory_.allocate(count * sizeof(NcSysModDescriptor)) != 0) return {};
    modules_ = {reinterpret_cast<NcSysModDescriptor*>(memory_.data()), count};

    for (NcSysModDescriptor& place : modules_) {
        Head head{};
        const bool readable = ncMoRead(head.bytes, offset);
        const auto module = readable ? init_ncsysmod_krx(head, offset) : std::nullopt;
        if (!module) {
            clear_ncsysmod_struct();
            return readable ? invalid() : err_rec{};
        }
        std::construct_at(&place, *module);
        offset += module->identity.length;
    }
    return {};
}

void SysModImage::clear_ncsysmod_struct() {
    modules_ = {};
    memory_ = {};
}

}  // namespace krx
