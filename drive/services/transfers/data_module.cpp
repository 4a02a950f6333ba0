// Builds the image of an NC data module and hands it to the module table.
#include "drive/services/transfers/data_module.h"

#include <algorithm>
#include <limits>

#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

using BigEndian32 = std::array<uint8_t, 4>;

constexpr uint8_t kSectionCount = 3;
constexpr uint8_t kInfoFormat = 2;

/// More data than any controller can hold, and little enough for the module's length to be a 32-bit number.
constexpr uint32_t kMaxDataLength = std::numeric_limits<int32_t>::max();

/// All that comes before the data.
struct DataModuleHead {
    ModuleHeader header;
    // One entry more than there are sections: each gives the start of a section, and the last
    // gives the end of section 2.
    std::array<BigEndian32, kSectionCount + 1> section_table;
    ModuleStamp stamp;  ///< Section 0 begins here.
    ncdatmod_info info;
};
// The head goes into the image as raw bytes, and the section table is built from these offsets, so
// a changed field must not shift them. Stamp and info fill 48 to 88, where the data begin.
static_assert(sizeof(DataModuleHead) == 88 && offsetof(DataModuleHead, stamp) == 48);
static_assert(offsetof(DataModuleHead, info) == 76);

BigEndian32 big_endian(uint32_t value) {
    BigEndian32 bytes;
    store_be(bytes.data(), value);
    return bytes;
}

// `content_end` counts from the start of the image, head included: 100 bytes of data give 188,
// before padding.
DataModuleHead make_head(const NewDataModule& module, const KxName& name, uint32_t content_end) {
    const uint32_t data_start = sizeof(DataModuleHead);
    const uint32_t data_end = module_padded_length(content_end);
    const bool in_section1 = module.info.type == NcDatModType::DataInSection1;
    const T5Date now = nc_get_date_time_t5();
    // The data occupy either section 1 or section 2, and the other one is empty. For
    // DataInSection1 the table reads 48, 88, data_end, data_end; otherwise it reads 48, 88, 88,
    // data_end. A version of 0x0123 is split into version 0x01 and revision 0x23.
    DataModuleHead head{
        .header = {.magic = kModuleMagic,
                   .type = kModuleTypeData,
                   .format = kModuleFormat,
                   .name = name,
                   .section_count = kSectionCount,
                   .length = big_endian(module_total_length(content_end)),
                   .attributes = kModuleAttributes},
        .section_table = {big_endian(offsetof(DataModuleHead, stamp)), big_endian(data_start),
                          big_endian(in_section1 ? data_end : data_start), big_endian(data_end)},
        .stamp = {.version = static_cast<uint8_t>(module.version >> 8),
                  .version_date = now,
                  .revision = static_cast<uint8_t>(module.version),
                  .revision_date = now},
        .info = module.info,
    };
    // Set last, so it replaces whatever format the caller's info carried.
    head.info.format = kInfoFormat;
    return head;
}

/// 0, or the platform's status.
uint16_t install(const YtFunct& functions, uint8_t* image, ModuleIdent& ident) {
    if (functions.old_module_interface) {
        uint16_t index = 0;
        uint32_t spare = 0;
        const uint16_t result = functions.KX_install(image, 0, &index, &spare);
        // Index 0 becomes ident 1. This is assigned even after a failure, so the ident counts only
        // when the result is 0.
        ident = index + 1;
        return result;
    }
    ModuleHandle handle = nullptr;
    const uint16_t result = functions.KX_installEx(image, 0, 0, &handle);
    // The handle is still null after a failure, so it is converted only on success.
    if (result == 0) ident = functions.moHandleToDataObjId(handle);
    return result;
}

}  // namespace

ModuleMemory::~ModuleMemory() {
    if (block_.data() != nullptr) KxmFreeModuleMemory(block_.data());
}

std::optional<ModuleMemory> ModuleMemory::allocate(uint32_t length, err_rec& status, uint8_t memory_type) {
    uint8_t* address = nullptr;
    if (KxmAllocModuleMemory(memory_type, length, &address) != 0) {
        // The information of the error is the length that was asked for.
        return fail(status, NcErrorNumber::ModuleNoMemory, length);
    }
    ModuleMemory memory;
    memory.block_ = {address, length};
    // ncdatmod_create depends on the zeros: it writes only the head and the two parts, and leaves
    // the blank length and the padding as they are here.
    std::ranges::fill(memory.block_, 0);
    return memory;
}

// This version belongs to the info alone; the one in the module's stamp comes from NewDataModule.
ncdatmod_info make_ncdatmod_info(NcDatModType type, uint8_t software_id, uint16_t version) {
    ncdatmod_info info{.type = type, .software_id = software_id};
    store_be(info.version.data(), version);
    return info;
}

std::optional<InstalledModule> ncdatmod_create(const nc_list& manager, const NewDataModule& module, err_rec& status) {
    const auto name = pack_module_name(module.name, status);
    if (!name) return std::nullopt;

    // Summed in 64 bits so that the limit sees the true total. A part and a blank length of
    // 3,000,000,000 each would wrap to 1,705,032,704 in 32 bits and pass.
    const uint64_t data_length = uint64_t{module.part1.size()} + module.part2.size() + module.blank_length;
    if (data_length > kMaxDataLength) {
        return fail(status, NcErrorNumber::ModuleNoMemory, std::numeric_limits<uint32_t>::max());
    }
    // The limit leaves room for the head: 2,147,483,647 + 88 still fits in 32 bits.
    const auto content_end = static_cast<uint32_t>(sizeof(DataModuleHead) + data_length);
    auto image = ModuleMemory::allocate(module_total_length(content_end), status, module.memory_type);
    if (!image) return std::nullopt;

    store_le(image->bytes().data(), make_head(module, *name, content_end));
    // Taken before the image is moved away below. The move changes the owner but not the address,
    // so the pointer can be returned with the ident.
    uint8_t* const data = image->bytes().data() + sizeof(DataModuleHead);
    std::ranges::copy(module.part1, data);
    std::ranges::copy(module.part2, data + module.part1.size());

    const auto ident = kxmod_checksum_and_install(manager, std::move(*image), status);
    if (!ident) return std::nullopt;
    return InstalledModule{.ident = *ident, .data = data};
}

// Takes over the image: on each failure it is freed on return, and on success it passes to the
// module table. The contents must be complete by now, because the checksums are computed over
// them.
std::optional<ModuleIdent> kxmod_checksum_and_install(const nc_list& manager, ModuleMemory image, err_rec& status) {
    uint8_t* const module = image.bytes().data();
    // The results do not matter: a module with wrong checksums is refused when it is installed.
    uint8_t matched = 0;
    MO_chk_checksum(module, kModuleChecksumWrite, &matched);
    MO_chk_checksum(module, kModuleChecksumWrite, &matched);
    // Comes after the checksums, which still change the memory, and before the install, which
    // reads it.
    if (const uint16_t result = KxmFlushModuleMemory(module)) {
        return fail(status, NcErrorNumber::ModuleFlushFailed, result);
    }

    ModuleIdent ident = 0;
    if (const uint16_t result = install(manager.yt, module, ident)) {
        return fail(status, NcErrorNumber::ModuleInstallFailed, result);
    }
    // Only after a successful install, and needed then: otherwise the destructor would free the
    // memory of a module in use.
    image.release();
    return ident;
}

// The offset counts from the start of the module's data, not from its head.
bool ncdatmod_write(const nc_list& manager, ModuleIdent module, uint32_t offset, Bytes data, err_rec& status) {
    return succeeded(manager.files.ncda_wr(module, data.data(), data.size(), offset),
                     NcErrorNumber::DataModuleWriteFailed, status);
}

std::optional<KxName> pack_module_name(std::string_view name, err_rec& status) {
    // One character more than a name may have, so that a longer one is refused rather than cut.
    const FixedText<kModuleNameMax + 1> terminated(name);
    KxName packed{};
    if (const uint16_t result = conv_asc2kxstr(terminated.c_str(), &packed)) {
        return fail(status, NcErrorNumber::ModuleNameInvalid, result);
    }
    return packed;
}

bool may_replace_module(const nc_list& manager, std::string_view name, NcDatModType type, err_rec& status) {
    const ModuleLookup existing = search_nc_mod(manager.yt, name, type);
    // Only a name held by something that is not a data module, or by one of another or unreadable
    // type, blocks the replacement. A free name, a matching module and the remaining lookup errors
    // all pass, which is less strict than the check before a block upload.
    if (existing.error != LookupError::NotDataModule && existing.error != LookupError::WrongType &&
        existing.error != LookupError::TypeUnreadable) {
        return true;
    }
    existing.report(NcErrorNumber::DataModuleMissing, status);
    return false;
}

}  // namespace krx
