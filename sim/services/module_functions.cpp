// The platform functions of platform/data_modules.h, on top of the module store.
#include <algorithm>
#include <cstring>

#include "platform/data_modules.h"
#include "sim/kernel/service.h"
#include "sim/services/module_store.h"

namespace {

constexpr uint32_t kLargestModule = 64 << 20;
constexpr uint16_t kDataSection = 2;

sim::ModuleStore& store() {
    return sim::service<sim::ModuleStore>();
}

/// Opens a function of the newer interface that needs the module's image.
ModuleObject& open_call(const char* function, ModuleHandle handle) {
    sim::platform_call(function);
    ModuleObject& module = store().by_handle(handle);
    if (module.name.empty()) sim::trap(std::string(function) + " of a module that has been removed");
    return module;
}

bool lies_within(uint32_t offset, uint32_t length, size_t size) {
    return offset <= size && length <= size - offset;
}

uint16_t find_section(ModuleIdent ident, uint16_t number, std::span<uint8_t>& section) {
    const ModuleObject* const module = store().by_ident(ident);
    if (module == nullptr) return kModuleErrorNotFound;
    if (number >= module->sections.size()) return kModuleErrorSection;
    section = module->sections[number];
    return 0;
}

}  // namespace

extern "C" {

uint16_t conv_asc2kxstr(const char* name, KxName* packed) {
    if (sim::call_fails(__func__)) return kModuleErrorName;
    const auto result = sim::pack_module_name(name);
    if (!result) return kModuleErrorName;
    *packed = *result;
    return 0;
}

uint16_t conv_kxstr2asc(const KxName* packed, char* name) {
    sim::platform_call(__func__);
    const std::string text = sim::unpack_module_name(*packed);
    std::memcpy(name, text.c_str(), text.size() + 1);
    return text.empty() ? kModuleErrorName : 0;
}

uint16_t MO_read(ModuleIdent module, uint16_t section, uint32_t offset, uint8_t** address) {
    if (sim::call_fails(__func__)) return kModuleErrorSection;
    std::span<uint8_t> bytes;
    if (const uint16_t status = find_section(module, section, bytes)) return status;
    if (offset > bytes.size()) return kModuleErrorSection;
    *address = bytes.data() + offset;
    return 0;
}

uint16_t MO_section_lng(ModuleIdent module, uint16_t section, uint32_t* length) {
    if (sim::call_fails(__func__)) return kModuleErrorSection;
    std::span<uint8_t> bytes;
    if (const uint16_t status = find_section(module, section, bytes)) return status;
    *length = bytes.size();
    return 0;
}

uint16_t ncda_wr(ModuleIdent module, const void* data, uint32_t length, uint32_t offset) {
    if (sim::call_fails(__func__)) return kModuleErrorSection;
    std::span<uint8_t> bytes;
    if (const uint16_t status = find_section(module, kDataSection, bytes)) return status;
    ModuleObject& target = *store().by_ident(module);
    if (target.type() != kModuleTypeData) return kModuleErrorProtected;
    if (!lies_within(offset, length, bytes.size())) return kModuleErrorSection;
    std::copy_n(static_cast<const uint8_t*>(data), length, bytes.data() + offset);
    sim::seal_module(target.image, bytes.subspan(offset, length));
    return 0;
}

uint16_t KxmAllocModuleMemory(uint8_t memory_type, uint32_t length, uint8_t** address) {
    *address = nullptr;
    if (sim::call_fails(__func__) || length == 0 || length > kLargestModule) return kModuleErrorNoMemory;
    if (memory_type != kModuleMemoryRom && memory_type != kModuleMemoryRam) return kModuleErrorNoMemory;
    *address = store().allocate(memory_type, length);
    return 0;
}

uint16_t KxmFreeModuleMemory(uint8_t* address) {
    sim::platform_call(__func__);
    store().free(address);
    return 0;
}

uint16_t MO_chk_checksum(uint8_t* module, uint8_t mode, uint8_t* matched) {
    sim::platform_call(__func__);
    const ModuleObject* const installed = store().containing(module);
    sim::Blob image = installed != nullptr ? installed->image : store().loose_block(module).bytes;
    if (!sim::is_valid_module(image)) return kModuleErrorImage;
    *matched = sim::seal_module(image) ? 1 : 0;
    if (mode == kModuleChecksumWrite) std::ranges::copy(image, module);
    return 0;
}

uint16_t KxmFlushModuleMemory(uint8_t* module) {
    if (sim::call_fails(__func__)) return kModuleErrorImage;
    store().loose_block(module).flushed = true;
    return 0;
}

uint16_t CopyKxmModuleByName(const char* name, const char* copy_name) {
    if (sim::call_fails(__func__)) return kModuleErrorNoMemory;
    const ModuleObject* const original = store().find(name);
    if (original == nullptr) return kModuleErrorNotFound;
    const auto packed = sim::pack_module_name(copy_name);
    if (!packed) return kModuleErrorName;
    sim::Blob image = original->image;
    sim::put_bytes(image, offsetof(ModuleHeader, name), *packed);
    sim::seal_module(image);
    store().install(std::move(image), kModuleMemoryRam);
    return 0;
}

uint16_t MEM_gettyp(const void* address, uint8_t* memory_type) {
    if (sim::call_fails(__func__)) return kModuleErrorNotFound;
    const ModuleObject* const module = store().containing(address);
    if (module == nullptr) return kModuleErrorNotFound;
    *memory_type = module->memory_type;
    return 0;
}

// The newer interface.

ModuleHandle moGetFirst() {
    sim::platform_call(__func__);
    return store().first_behind(0);
}

ModuleHandle moGetNext(ModuleHandle module) {
    sim::platform_call(__func__);
    return store().first_behind(store().by_handle(module).ident);
}

ModuleHandle moFindByName(const char* name) {
    sim::platform_call(__func__);
    return store().find(name);
}

ModuleIdent moHandleToDataObjId(ModuleHandle module) {
    return open_call(__func__, module).ident;
}
const char* moGetNameRef(ModuleHandle module) {
    return open_call(__func__, module).name.c_str();
}
uint8_t* moGetModulePtr(ModuleHandle module) {
    return open_call(__func__, module).image.data();
}
uint8_t moGetType(ModuleHandle module) {
    return open_call(__func__, module).type();
}
uint8_t moGetMemType(ModuleHandle module) {
    return open_call(__func__, module).memory_type;
}
uint8_t moGetVersion(ModuleHandle module) {
    return open_call(__func__, module).version();
}
uint8_t moGetRevision(ModuleHandle module) {
    return open_call(__func__, module).revision();
}

int32_t moAttach(ModuleHandle module) {
    if (sim::call_fails(__func__)) return 0;
    return static_cast<int32_t>(++store().by_handle(module).attachments);
}

void moDetach(ModuleHandle module) {
    sim::platform_call(__func__);
    ModuleObject& attached = store().by_handle(module);
    if (attached.attachments == 0) sim::trap("moDetach of \"" + attached.name + "\", which is not attached");
    if (--attached.attachments == 0) attached.earlier_images.clear();
}

uint32_t moOffset(ModuleHandle module, uint32_t section, uint32_t offset, uint32_t* size) {
    const ModuleObject& found = open_call(__func__, module);
    const bool exists = section < found.sections.size() && offset <= found.sections[section].size();
    if (size != nullptr) *size = exists ? found.sections[section].size() - offset : 0;
    return exists ? static_cast<uint32_t>(found.sections[section].data() - found.image.data()) + offset : 0;
}

int32_t moReadS(ModuleHandle module, void* buffer, uint32_t offset, uint32_t length) {
    if (sim::call_fails(__func__)) return -1;
    const sim::Blob& image = store().by_handle(module).image;
    if (!lies_within(offset, length, image.size())) return -1;
    std::copy_n(image.data() + offset, length, static_cast<uint8_t*>(buffer));
    return static_cast<int32_t>(length);
}

uint16_t KX_installEx(uint8_t* module, uint32_t /*options*/, uint32_t /*reserved*/, ModuleHandle* installed) {
    if (sim::call_fails(__func__)) return kModuleErrorNoMemory;
    return store().install_block(module, *installed);
}

// The older interface.

uint16_t SS_get_tab(const uint8_t** base, uint32_t* count, uint32_t* entry_size) {
    sim::platform_call(__func__);
    *base = reinterpret_cast<const uint8_t*>(store().table().data());
    *count = store().table().size();
    *entry_size = sizeof(sim::ModuleStore::TableRow);
    return 0;
}

uint16_t MO_modul_search(const char* name, const ModuleTableEntry** entry) {
    sim::platform_call(__func__);
    const ModuleObject* const module = store().find(name);
    *entry = module != nullptr ? &store().table()[module->ident - 1].entry : nullptr;
    return module != nullptr ? 0 : kModuleErrorNotFound;
}

uint16_t KX_install(uint8_t* module, uint32_t /*options*/, uint16_t* index, uint32_t* spare) {
    if (sim::call_fails(__func__)) return kModuleErrorNoMemory;
    ModuleObject* installed = nullptr;
    if (const uint16_t status = store().install_block(module, installed)) return status;
    *index = static_cast<uint16_t>(installed->ident - 1);
    *spare = 0;
    return 0;
}

}  // extern "C"
