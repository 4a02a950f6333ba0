// Finds modules by name or by their NC type, through whichever module interface the operating system has.
// Not for cyclic code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "drive/core/support/bytes.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/platform_functions.h"
#include "drive/core/support/text.h"
#include "drive/include/error_numbers.h"

namespace krx {

enum class NcDatModType : uint8_t {
    Configuration = 11,
    InitParameters = 12,
    ErrorTexts = 13,
    DataBlockList = 15,
    DriveParameterXml = 16,
    DataInSection1 = 20,
    UploadedBlock500 = 27,
    Deployment = 28,
    NetworkTrace = 30,
    ParameterTrace = 31,
    TraceConfiguration = 32,
    UploadedBlock = 33,
};

inline constexpr uint8_t kAnySoftwareId = 0;
inline constexpr uint8_t kOtherSoftwareId = 144;

/// The section in which an NC data module has its data.
inline constexpr uint16_t kDataSection = 2;

/// What makes a data module an NC data module; at `kModuleInfoOffset` of section 0. Its words are big-endian.
struct ncdatmod_info {
    NcDatModType type;
    uint8_t software_id;
    std::array<uint8_t, 2> par_id;  ///< Of a data block.
    uint8_t node;                   ///< Data-block lists: the drive.
    uint8_t format;
    std::array<uint8_t, 2> index1;  ///< Uploaded data blocks, like `index2`.
    std::array<uint8_t, 2> version;
    std::array<uint8_t, 2> index2;
};
static_assert(sizeof(ncdatmod_info) == 12 && offsetof(ncdatmod_info, version) == 8);

/// All zero for a module that was not found.
struct ncmod_properties {
    uint8_t* address = nullptr;
    ModuleHandle handle = nullptr;  ///< Null with the older module interface.
    ModuleIdent index = 0;
    FixedText<11> name;
    uint16_t version = 0;
    uint8_t type = 0;
    uint8_t memory_type = 0;

    static constexpr uint8_t kUnknownMemoryType = 255;

    [[nodiscard]] bool found() const { return address != nullptr; }
};

[[nodiscard]] ncmod_properties get_ncmod_properties_by_handle(const YtFunct& functions, ModuleHandle handle);
[[nodiscard]] ncmod_properties get_ncmod_properties_by_name(const YtFunct& functions, std::string_view name);

struct ModuleSection {
    uint16_t status = 0;  ///< The platform's; on a failure `bytes` is empty.
    Bytes bytes;
};

[[nodiscard]] ModuleSection read_section(const ncmod_properties& module, uint16_t section);

/// 0, or the platform's status.
[[nodiscard]] uint16_t read_ncdatmod_info(const ncmod_properties& module, ncdatmod_info& info);

/// Each caller has six error numbers in this order.
enum class LookupError : uint8_t {
    Missing = 0,
    NotDataModule = 1,
    WrongType = 2,          ///< Information: the type found + 256 x the type wanted.
    TypeUnreadable = 3,     ///< Information: the platform's status.
    SectionUnreadable = 4,  ///< Information: the platform's status.
    SectionEmpty = 5,       ///< Information: the section.
};

struct ModuleLookup {
    ncmod_properties module;
    Bytes data;  ///< The section; never empty without an error.
    std::optional<LookupError> error;
    uint32_t info = 0;

    /// Enters the error as one of the six numbers that begin at `first`.
    void report(NcErrorNumber first, err_rec& status) const {
        status.number = first + static_cast<uint16_t>(error.value_or(LookupError::Missing));
        status.info = info;
    }
};

[[nodiscard]] ModuleLookup search_nc_mod(const YtFunct& functions, std::string_view name, NcDatModType type,
                                         uint16_t section = kDataSection);

/// Where a walk over the modules stands.
struct ModuleCursor {
    uint32_t table_index = 0;
    ModuleHandle handle = nullptr;
};

/// The next data module of an NC type. With the newer interface it stays attached, so that what the manager keeps of it
/// stays valid for good.
///
///     for (ModuleCursor cursor; auto module = search_next_nc_mod(functions, type, kOwnSoftwareId, cursor);) ...
[[nodiscard]] std::optional<ncmod_properties> search_next_nc_mod(const YtFunct& functions, NcDatModType type,
                                                                 uint8_t software_id, ModuleCursor& cursor);

}  // namespace krx
