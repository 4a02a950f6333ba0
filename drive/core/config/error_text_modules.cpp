// Turns error-text modules into elements of the manager's list of text tables.
#include "drive/core/config/error_text_modules.h"

#include <new>

#include "drive/core/support/heap.h"
#include "drive/core/support/module_lookup.h"
#include "drive/tables/text_tables.h"

namespace krx {
namespace {

struct ModuleHead {
    ModuleStamp stamp;
    ncdatmod_info info;

    /// A module states the manager version that it was made for in either of two places.
    [[nodiscard]] bool is_for(uint16_t version) const {
        return (stamp.version << 8 | stamp.revision) == version || load_be<uint16_t>(info.version.data()) == version;
    }
};

void attach_module(etx_ele& element, const ncmod_properties& module) {
    EtxSections sections;
    uint16_t number = static_cast<uint16_t>(EtxSection::ErrorIndex);
    for (Bytes& bytes : sections) {
        const ModuleSection section = read_section(module, number);
        if (section.status != 0) {
            element.init_error = NcErrorNumber::ErrorTextSectionUnreadable;
            element.init_info = number;
            return;
        }
        bytes = section.bytes;
        ++number;
    }
    attach_text_sections(element, sections);
}

}  // namespace

bool read_nc_etx(nc_list& manager) {
    ModuleCursor cursor;
    while (const auto module = search_next_nc_mod(manager.yt, NcDatModType::ErrorTexts, kOwnSoftwareId, cursor)) {
        ByteReader reader(read_section(*module, 0).bytes);
        const auto head = reader.le<ModuleHead>();
        if (!reader.ok()) continue;

        HeapBuffer memory;
        if (const uint16_t status = memory.allocate(sizeof(etx_ele))) {
            manager.init_error = {.number = NcErrorNumber::ErrorTextNoMemory, .info = status};
            return false;
        }
        etx_ele& element = *new (memory.release().data()) etx_ele;
        text_string_copy(element.name, module->name.view());
        if (head.is_for(manager.version)) {
            attach_module(element, *module);
        } else {
            element.init_error = NcErrorNumber::ErrorTextVersionMismatch;
        }
        append_etx_ele(manager.text_tables, element);
    }
    return true;
}

}  // namespace krx
