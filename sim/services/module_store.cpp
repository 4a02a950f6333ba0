// The controller's module table and its module memory.
#include "sim/services/module_store.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/kernel/service.h"
#include "sim/kernel/symbols.h"

namespace sim {
namespace {

/// Fresh module memory is not cleared.
constexpr uint8_t kFillPattern = 0xA5;

KxName packed_name_of(std::span<const uint8_t> image) {
    KxName name;
    std::memcpy(name.data(), &image[offsetof(ModuleHeader, name)], name.size());
    return name;
}

}  // namespace

ModuleObject& ModuleStore::install(Blob image, uint8_t memory_type) {
    if (!is_valid_module(image)) throw std::invalid_argument("not a valid module image");
    const KxName packed_name = packed_name_of(image);
    const std::string name = unpack_module_name(packed_name);

    ModuleObject* module = find(name);
    if (module == nullptr) {
        if (modules_.size() == kCapacity) trap("the module table is full");
        module = modules_.emplace_back(std::make_unique<ModuleObject>()).get();
        module->ident = modules_.size();
    }
    retire_image(*module);
    module->name = name;
    module->memory_type = memory_type;
    module->image = std::move(image);
    for (uint32_t number = 0; const auto section = module_section(module->image, number); ++number) {
        module->sections.push_back(
            std::span(module->image).subspan(section->data() - module->image.data(), section->size()));
    }
    table_[module->ident - 1].entry = {.name = packed_name,
                                       .type = module->type(),
                                       .address = module->image.data(),
                                       .version = module->version(),
                                       .revision = module->revision()};
    return *module;
}

ModuleObject& ModuleStore::install_library(const std::string& name, uint16_t version) {
    return install(build_module({.name = name, .type = kModuleTypeProgram, .version = version}));
}

void ModuleStore::remove(std::string_view name) {
    ModuleObject* const module = find(name);
    if (module == nullptr) return;
    retire_image(*module);
    module->name.clear();
}

void ModuleStore::retire_image(ModuleObject& module) {
    if (module.attachments > 0) module.earlier_images.push_back(std::move(module.image));
    module.image = Blob();
    module.sections.clear();
    table_[module.ident - 1] = {};
}

ModuleObject* ModuleStore::find(std::string_view name) const {
    const auto found = std::ranges::find_if(modules_, [&](const auto& module) { return module->name == name; });
    return found != modules_.end() && !name.empty() ? found->get() : nullptr;
}

Blob ModuleStore::section(std::string_view name, uint32_t number) const {
    const ModuleObject* const module = find(name);
    if (module == nullptr) throw std::invalid_argument("no module " + std::string(name));
    const auto bytes = module->sections.at(number);
    return {bytes.begin(), bytes.end()};
}

std::vector<std::string> ModuleStore::names() const {
    std::vector<std::string> names;
    for (const auto& module : modules_) {
        if (!module->name.empty()) names.push_back(module->name);
    }
    return names;
}

void ModuleStore::offer_old_interface_only() {
    for (const char* name : {"moGetFirst", "moGetNext", "moFindByName", "moHandleToDataObjId", "moGetNameRef",
                             "moGetModulePtr", "moGetType", "moGetMemType", "moAttach", "moDetach", "moOffset",
                             "moReadS", "moGetVersion", "moGetRevision", "KX_installEx"}) {
        service<Symbols>().hide(name);
    }
}

void ModuleStore::offer_new_interface_only() {
    for (const char* name : {"KX_install", "SS_get_tab", "MO_modul_search"}) service<Symbols>().hide(name);
}

ModuleObject* ModuleStore::by_ident(ModuleIdent ident) const {
    if (ident < 1 || ident > modules_.size() || modules_[ident - 1]->name.empty()) return nullptr;
    return modules_[ident - 1].get();
}

ModuleObject* ModuleStore::first_behind(ModuleIdent ident) const {
    while (ident < modules_.size()) {
        if (ModuleObject* const module = by_ident(++ident)) return module;
    }
    return nullptr;
}

ModuleObject& ModuleStore::by_handle(ModuleHandle handle) const {
    const bool known = std::ranges::any_of(modules_, [&](const auto& module) { return module.get() == handle; });
    if (!known || (handle->name.empty() && handle->attachments == 0)) trap("stale module handle");
    return *handle;
}

const ModuleObject* ModuleStore::containing(const void* address) const {
    const auto found = std::ranges::find_if(modules_, [&](const auto& module) {
        return reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module->image.data()) <
               module->image.size();
    });
    return found != modules_.end() ? found->get() : nullptr;
}

uint8_t* ModuleStore::allocate(uint8_t memory_type, uint32_t length) {
    Blob bytes(length, kFillPattern);
    uint8_t* const address = bytes.data();
    loose_[address] = {std::move(bytes), memory_type};
    return address;
}

ModuleStore::LooseBlock& ModuleStore::loose_block(const uint8_t* address) {
    const auto found = loose_.find(address);
    if (found == loose_.end()) trap("not a block of module memory, or one that is installed or freed");
    return found->second;
}

void ModuleStore::free(const uint8_t* address) {
    loose_block(address);
    loose_.erase(address);
}

uint16_t ModuleStore::install_block(const uint8_t* address, ModuleObject*& installed) {
    LooseBlock& block = loose_block(address);
    if (!block.flushed) trap("a module is installed before it was flushed");
    if (!is_valid_module(block.bytes)) return kModuleErrorImage;
    if (Blob copy = block.bytes; !seal_module(copy)) return kModuleErrorChecksum;
    const std::string name = unpack_module_name(packed_name_of(block.bytes));
    if (name.empty()) return kModuleErrorName;
    if (const ModuleObject* old = find(name); old != nullptr && old->type() != kModuleTypeData) {
        return kModuleErrorProtected;
    }
    installed = &install(std::move(block.bytes), block.memory_type);
    loose_.erase(address);
    return 0;
}

}  // namespace sim
