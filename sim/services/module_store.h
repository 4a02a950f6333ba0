// The controller's module table, behind both of its interfaces, and its module memory.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_modules.h"
#include "sim/services/module_builder.h"

/// An installed module. A new module of the same name takes its place, and so its ident and its handle.
struct ModuleObject {
    std::string name;  ///< Empty once the module has been removed.
    ModuleIdent ident = 0;
    uint8_t memory_type = 0;
    sim::Blob image;
    /// Noted at the installation, so a test may damage the image afterwards.
    std::vector<std::span<uint8_t>> sections;
    uint32_t attachments = 0;
    std::vector<sim::Blob> earlier_images;  ///< Kept in place while the module is attached.

    uint8_t type() const { return image[offsetof(ModuleHeader, type)]; }
    uint8_t version() const { return sections[0][offsetof(ModuleStamp, version)]; }
    uint8_t revision() const { return sections[0][offsetof(ModuleStamp, revision)]; }
};

namespace sim {

class ModuleStore {
public:
    /// Puts a valid image into the table, in the place of a module of the same name.
    ModuleObject& install(Blob image, uint8_t memory_type = kModuleMemoryRom);

    /// Installs a module that only has to be there, such as a library.
    ModuleObject& install_library(const std::string& name, uint16_t version = 0x1000);

    void remove(std::string_view name);

    /// Null when there is none.
    ModuleObject* find(std::string_view name) const;

    /// A copy of a section of a module that must exist.
    Blob section(std::string_view name, uint32_t number = 2) const;

    /// In the order of the table.
    std::vector<std::string> names() const;

    /// Blocks of module memory that were allocated and neither freed nor installed.
    size_t loose_blocks() const { return loose_.size(); }

    /// Hide the functions of one interface, as an operating system of the other generation would.
    static void offer_old_interface_only();
    static void offer_new_interface_only();

    // For the platform functions.

    /// Entries lie further apart than their known start is long.
    struct TableRow {
        ModuleTableEntry entry;
        std::array<uint8_t, 8> private_part;
    };

    std::span<const TableRow> table() const { return std::span(table_).first(modules_.size()); }
    ModuleObject* by_ident(ModuleIdent ident) const;
    ModuleObject* first_behind(ModuleIdent ident) const;
    /// Traps a handle that is not that of an installed or still attached module.
    ModuleObject& by_handle(ModuleHandle handle) const;
    const ModuleObject* containing(const void* address) const;

    struct LooseBlock {
        Blob bytes;
        uint8_t memory_type = 0;
        bool flushed = false;
    };

    uint8_t* allocate(uint8_t memory_type, uint32_t length);
    /// Traps an address that `allocate` has not given out.
    LooseBlock& loose_block(const uint8_t* address);
    void free(const uint8_t* address);
    uint16_t install_block(const uint8_t* address, ModuleObject*& installed);

private:
    static constexpr size_t kCapacity = 2048;

    void retire_image(ModuleObject& module);

    std::vector<std::unique_ptr<ModuleObject>> modules_;
    std::vector<TableRow> table_ = std::vector<TableRow>(kCapacity);
    std::map<const uint8_t*, LooseBlock> loose_;
};

}  // namespace sim
