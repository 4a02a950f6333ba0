#include "drive/services/transfers/init_par_module.h"

#include <algorithm>

#include "drive/core/config/init_parameters.h"
#include "drive/core/config/nc_objects.h"
#include "drive/services/transfers/data_object.h"
#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

/// The module that a save makes a copy of.
struct Model {
    Bytes image;  ///< Up to the end of the chunks' section.
    uint32_t section_offset = 0;
    uint8_t memory_type = kModuleMemoryRam;
    bool is_template = false;
};

std::optional<Model> existing_model(const NcObj& object, const ModuleLookup& found, err_rec& status) {
    if (found.error == LookupError::SectionUnreadable || found.error == LookupError::SectionEmpty) {
        found.report(DataModuleMissing, status);
        return std::nullopt;
    }
    if (found.error) return fail(status, NotAnInitParModule);

    const InitParHeader header = InitParReader(found.data).header();
    if (header.software_id != static_cast<uint8_t>(object.software_id)) {
        return fail(status, InitParSoftwareMismatch, header.software_id);
    }
    if (header.object_type != static_cast<uint8_t>(object.type)) {
        return fail(status, InitParObjectTypeMismatch, header.object_type);
    }
    const auto offset = static_cast<uint32_t>(found.data.data() - found.module.address);
    return Model{{found.module.address, offset + found.data.size()}, offset, data_object_of(found).memory_type};
}

std::optional<Model> template_model(const NcObj& object, err_rec& status) {
    if (!object.has_axis_struct()) return fail(status, NotImplementedForObjectType);
    const InitParTemplates& templates = object.drive->manager->init_par_templates;
    const InitParTemplate& kept = object.is_virtual_axis() ? templates.virtual_axis : templates.axis;
    if (kept.allocation_status != 0) return fail(status, InitParTemplateNoMemory, kept.allocation_status);
    if (kept.image.empty()) return fail(status, InitParTemplateMissing);
    return Model{.image = kept.image, .section_offset = kept.section_offset, .is_template = true};
}

std::optional<Model> find_model(const NcObj& object, const InitParSave& save, err_rec& status) {
    const ModuleLookup found = search_nc_mod(object.drive->manager->yt, save.name, NcDatModType::InitParameters);
    if (found.error != LookupError::Missing) return existing_model(object, found, status);
    if (save.must_exist || object.software_id != NcSoftwareId::Manager) return fail(status, DataModuleMissing);
    return template_model(object, status);
}

/// Makes the copy of a module's first `content_end` bytes a module of its own.
void renew_head(MutableBytes image, uint32_t content_end, const KxName& name) {
    auto header = load_le<ModuleHeader>(image.data());
    header.name = name;
    store_be<uint32_t>(header.length.data(), image.size());
    header.attributes = kModuleAttributes;
    header.header_checksum = {};
    store_le(image.data(), header);

    // Sections behind the chunks were not copied.
    for (uint32_t section = kDataSection + 1; section <= header.section_count; ++section) {
        store_be(&image[module_section_entry(section)], content_end);
    }

    uint8_t* const section0 = &image[load_be<uint32_t>(&image[module_section_entry(0)])];
    auto stamp = load_le<ModuleStamp>(section0);
    stamp.version_date = stamp.revision_date = nc_get_date_time_t5();
    store_le(section0, stamp);
}

/// The template may be addressed to an object, which must not get the new module too at the next start.
void clear_address(MutableBytes section) {
    constexpr uint8_t kNone = 0xFF;
    uint8_t* const place = &section[sizeof(InitParChunkHead)];
    auto header = load_le<InitParHeader>(place);
    header.interface_index = header.channel = kNone;
    header.node = 0;
    store_le(place, header);
}

/// What a chunk and the window have in common.
struct CopyShift {
    uint32_t skipped;  ///< At the chunk's start.
    uint32_t source;
    uint32_t count;
};

CopyShift get_ipar_copy_shift(const InitParChunk& chunk, const InitParSave& save) {
    const uint32_t chunk_end = chunk.offset + chunk.data.size();
    const uint32_t first = std::clamp<uint32_t>(save.window_start, chunk.offset, chunk_end);
    const uint32_t end = std::clamp(save.window_start + save.window_length, first, chunk_end);
    return {first - chunk.offset, first, end - first};
}

bool fill_chunks(MutableBytes section, const NcObj& object, const InitParSave& save, err_rec& status) {
    const Bytes structure(reinterpret_cast<const uint8_t*>(&object.header()), stated_size(object.type));
    InitParReader reader(section);
    while (const auto chunk = reader.next()) {
        if (!slice(structure, chunk->offset, chunk->data.size())) {
            return set_error(status, InitParRecordOutOfRange, reader.position());
        }
        const CopyShift shift = get_ipar_copy_shift(*chunk, save);
        std::ranges::copy(structure.subspan(shift.source, shift.count),
                          section.subspan(chunk->position + sizeof(InitParChunkHead) + shift.skipped).begin());
    }
    return reader.complete() || set_error(status, InitParRecordOutOfRange, reader.position());
}

}  // namespace

bool rzt_cmd_load_init_par(NcObj& object, err_rec& status) {
    nc_list& manager = *object.drive->manager;
    NcInitParRequest& request = object.axis().global.init_par;
    const FixedText<sizeof(request.module_name)> name(text_in(request.module_name));  // A chunk may cover the request.

    const auto module = nc_get_datobj_data(manager, NcDataObjectType::DataModule, {.name = name.view()},
                                           NcDatModType::InitParameters, status);
    if (!module || !enter_initpar_dat(manager, object, status, module->data, name.view())) return false;
    request.module_ident = module->module;
    return true;
}

std::optional<ModuleIdent> rzt_cmd_save_init_par(const NcObj& object, err_rec& status, const InitParSave& save) {
    const auto model = find_model(object, save, status);
    if (!model) return std::nullopt;
    const auto name = pack_module_name(save.name, status);
    if (!name) return std::nullopt;
    const uint32_t content_end = model->image.size();
    auto image = ModuleMemory::allocate(module_total_length(content_end), status, model->memory_type);
    if (!image) return std::nullopt;

    std::ranges::copy(model->image, image->bytes().begin());
    renew_head(image->bytes(), content_end, *name);
    const MutableBytes section = image->bytes().first(content_end).subspan(model->section_offset);
    if (model->is_template) clear_address(section);
    if (!fill_chunks(section, object, save, status)) return std::nullopt;
    return kxmod_checksum_and_install(*object.drive->manager, std::move(*image), status);
}

}  // namespace krx
