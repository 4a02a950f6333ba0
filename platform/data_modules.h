// The controller's module table: finding, reading, creating and installing modules.
//
// An operating system offers the newer interface (`mo...`, `KX_installEx`), the older one (`SS_get_tab`,
// `MO_modul_search`, `KX_install`) or both. The other functions are always there. A `uint16_t` result is a status:
// 0, or one of the `kModuleError...` values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/module_image.h"

inline constexpr uint16_t kModuleErrorNotFound = 3300;   ///< No such module, ident or address.
inline constexpr uint16_t kModuleErrorSection = 3301;    ///< No such section, or the range leaves it.
inline constexpr uint16_t kModuleErrorName = 3302;       ///< Empty, too long, or a character that cannot be packed.
inline constexpr uint16_t kModuleErrorNoMemory = 3303;   ///< Also: no such memory type.
inline constexpr uint16_t kModuleErrorImage = 3304;      ///< The header or the section table is not valid.
inline constexpr uint16_t kModuleErrorChecksum = 3305;   ///< The checksums do not match the content.
inline constexpr uint16_t kModuleErrorProtected = 3306;  ///< The name belongs to a module that cannot be replaced.

inline constexpr uint8_t kModuleMemoryRom = 2;   ///< Where a project's own modules lie.
inline constexpr uint8_t kModuleMemoryRam = 65;  ///< Lost at a restart.

/// `MO_chk_checksum` modes.
inline constexpr uint8_t kModuleChecksumVerify = 0;
inline constexpr uint8_t kModuleChecksumWrite = 1;

/// Names a module in both interfaces: its position in the module table plus 1. Never 0.
using ModuleIdent = uint32_t;

/// Names a module in the newer interface; null is no module.
using ModuleHandle = struct ModuleObject*;

/// The start of an entry of the older interface's module table. A free entry has no address.
struct ModuleTableEntry {
    KxName name;
    uint8_t reserved_8[5];
    uint8_t type;
    uint8_t reserved_14[2];
    uint8_t* address;
    uint8_t reserved_20[10];
    uint8_t version;
    uint8_t revision;
};
static_assert(sizeof(ModuleTableEntry) == 32 && offsetof(ModuleTableEntry, type) == 13);
static_assert(offsetof(ModuleTableEntry, address) == 16 && offsetof(ModuleTableEntry, version) == 30);

extern "C" {

// Names.

/// Packs a name of 1 to `kModuleNameMax` letters, digits, '_' and '$'.
uint16_t conv_asc2kxstr(const char* name, KxName* packed);
/// `name` receives up to `kModuleNameMax` characters and a NUL.
uint16_t conv_kxstr2asc(const KxName* packed, char* name);

// Sections. An address stays valid until the module is replaced or removed.

/// The address of byte `offset` of a section. `offset` may equal the section's length.
uint16_t MO_read(ModuleIdent module, uint16_t section, uint32_t offset, uint8_t** address);
uint16_t MO_section_lng(ModuleIdent module, uint16_t section, uint32_t* length);
/// Writes into section 2 of an installed data module and keeps its checksums right. Found with `SystemGotSearch`.
uint16_t ncda_wr(ModuleIdent module, const void* data, uint32_t length, uint32_t offset);

// Creating a module: allocate, fill, write the checksums, flush, install. Installing hands the memory over to the
// module table and replaces a data module of the same name.

uint16_t KxmAllocModuleMemory(uint8_t memory_type, uint32_t length, uint8_t** address);
uint16_t KxmFreeModuleMemory(uint8_t* address);
/// Writes or verifies the checksums; `matched` tells whether they were right before the call.
uint16_t MO_chk_checksum(uint8_t* module, uint8_t mode, uint8_t* matched);
uint16_t KxmFlushModuleMemory(uint8_t* module);
/// Installs a copy of a module under another name. Not every operating system has it.
uint16_t CopyKxmModuleByName(const char* name, const char* copy_name);
/// The type of the memory that `address` lies in.
uint16_t MEM_gettyp(const void* address, uint8_t* memory_type);

// The newer interface.

ModuleHandle moGetFirst();
/// Null behind the last module.
ModuleHandle moGetNext(ModuleHandle module);
ModuleHandle moFindByName(const char* name);
ModuleIdent moHandleToDataObjId(ModuleHandle module);
const char* moGetNameRef(ModuleHandle module);
uint8_t* moGetModulePtr(ModuleHandle module);
uint8_t moGetType(ModuleHandle module);
uint8_t moGetMemType(ModuleHandle module);
uint8_t moGetVersion(ModuleHandle module);
uint8_t moGetRevision(ModuleHandle module);
/// Keeps the module's memory in place until `moDetach`. Attachments are counted. 0 is failure.
int32_t moAttach(ModuleHandle module);
void moDetach(ModuleHandle module);
/// Where byte `offset` of a section lies, counted from the start of the module; `size`, when given, receives the number
/// of bytes from there to the end of the section. Both are 0 when there is no such section or `offset` is beyond it.
uint32_t moOffset(ModuleHandle module, uint32_t section, uint32_t offset, uint32_t* size);
/// Copies from `offset` of the module. The number of bytes read, or -1 when the range leaves the module.
int32_t moReadS(ModuleHandle module, void* buffer, uint32_t offset, uint32_t length);
/// `options` and `reserved` are 0.
uint16_t KX_installEx(uint8_t* module, uint32_t options, uint32_t reserved, ModuleHandle* installed);

// The older interface.

/// The module table: `count` entries, `entry_size` bytes apart, each beginning with a `ModuleTableEntry`.
uint16_t SS_get_tab(const uint8_t** base, uint32_t* count, uint32_t* entry_size);
uint16_t MO_modul_search(const char* name, const ModuleTableEntry** entry);
/// `options` is 0; `index` receives the module's position in the table.
uint16_t KX_install(uint8_t* module, uint32_t options, uint16_t* index, uint32_t* spare);

}  // extern "C"
