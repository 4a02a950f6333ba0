// Finds modules by name or by their NC type.
#include "drive/core/support/module_lookup.h"

namespace krx {
namespace {

/// The two bytes of the information record that a walk over the modules selects by.
struct NcKind {
    NcDatModType type;
    uint8_t software_id;

    // The wildcard counts only on the wanted side: a module whose own software ID is 0 still fails
    // a search for 144, while a search for 0 accepts every ID of the right type.
    [[nodiscard]] bool is(NcKind wanted) const {
        return type == wanted.type && (wanted.software_id == kAnySoftwareId || software_id == wanted.software_id);
    }
};

// Version 0x12 and revision 0x34 give 0x1234, the layout that `nc_version_to_string` prints.
constexpr uint16_t version_word(uint8_t version, uint8_t revision) {
    return static_cast<uint16_t>(version << 8 | revision);
}

/// The module table of the older interface; empty when it cannot be had.
class ModuleTable {
public:
    explicit ModuleTable(const YtFunct& functions) {
        // Entries shorter than `ModuleTableEntry` would make each load read into the next entry,
        // so such a table counts as empty. Longer entries are fine, because positions are scaled
        // by the table's own entry size.
        if (functions.SS_get_tab(&base_, &count_, &entry_size_) != 0 || entry_size_ < sizeof(ModuleTableEntry)) {
            count_ = 0;
        }
    }

    [[nodiscard]] uint32_t size() const { return count_; }

    [[nodiscard]] ncmod_properties properties_at(uint32_t position) const {
        const auto entry = load_le<ModuleTableEntry>(base_ + position * entry_size_);
        if (entry.address == nullptr) return {};
        ncmod_properties module;
        module.address = entry.address;
        // The index is the position counted from one: the entry at position 0 gets index 1.
        module.index = position + 1;
        module.version = version_word(entry.version, entry.revision);
        module.type = entry.type;
        if (MEM_gettyp(entry.address, &module.memory_type) != 0) {
            module.memory_type = ncmod_properties::kUnknownMemoryType;
        }
        conv_kxstr2asc(&entry.name, module.name.tail().data());
        return module;
    }

    [[nodiscard]] ncmod_properties properties_of(const ModuleTableEntry* entry) const {
        // Worked out on integers, so an entry below the table wraps to a huge offset that the
        // range check turns down. With entries of 24 bytes, offset 48 is position 2, and offset 50
        // is refused because it lies inside an entry.
        const uintptr_t offset = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(base_);
        // The count must be tested first: a table that could not be had may have an entry size of
        // 0, and the remainder would then divide by zero.
        if (count_ == 0 || offset % entry_size_ != 0 || offset / entry_size_ >= count_) return {};
        return properties_at(offset / entry_size_);
    }

private:
    const uint8_t* base_ = nullptr;
    uint32_t count_ = 0;
    uint32_t entry_size_ = 0;
};

std::optional<ncmod_properties> next_in_table(const YtFunct& functions, NcKind wanted, uint32_t& position) {
    const ModuleTable table(functions);
    while (position < table.size()) {
        // The position moves on before the module is judged, so the next call resumes behind the
        // module returned here.
        const ncmod_properties module = table.properties_at(position++);
        ncdatmod_info info{};
        // The type is tested first, so the information record is read from data modules only.
        if (module.type == kModuleTypeData && read_ncdatmod_info(module, info) == 0 &&
            NcKind{info.type, info.software_id}.is(wanted)) {
            return module;
        }
    }
    return std::nullopt;
}

bool has_kind(const YtFunct& functions, ModuleHandle handle, NcKind wanted) {
    uint32_t available = 0;
    const uint32_t offset = functions.moOffset(handle, 0, kModuleInfoOffset, &available);
    NcKind kind{};
    // The whole 12-byte record must fit behind the offset, although only its first two bytes are
    // read into `kind`. `NcKind` therefore has to keep the order and sizes of the first two
    // members of `ncdatmod_info`.
    return available >= sizeof(ncdatmod_info) &&
           functions.moReadS(handle, &kind, offset, sizeof(kind)) == static_cast<int32_t>(sizeof(kind)) &&
           kind.is(wanted);
}

std::optional<ncmod_properties> next_by_handle(const YtFunct& functions, NcKind wanted, ModuleHandle& handle) {
    // A null handle starts the walk, any other one continues behind the module returned last. At
    // the end the handle is null again, so a further call with the same cursor starts over from
    // the first module.
    handle = handle == nullptr ? functions.moGetFirst() : functions.moGetNext(handle);
    for (; handle != nullptr; handle = functions.moGetNext(handle)) {
        if (functions.moGetType(handle) != kModuleTypeData || functions.moGetModulePtr(handle) == nullptr) continue;
        // Remembered so that only an attachment made here is undone for a module that does not
        // match. A match returns before the detach and stays attached.
        const bool attached = functions.moAttach(handle) != 0;
        if (has_kind(functions, handle, wanted)) return get_ncmod_properties_by_handle(functions, handle);
        if (attached) functions.moDetach(handle);
    }
    return std::nullopt;
}

}  // namespace

ncmod_properties get_ncmod_properties_by_handle(const YtFunct& functions, ModuleHandle handle) {
    // Lets the result of `moFindByName` be passed in unchecked: null becomes the all-zero record,
    // for which `found()` is false.
    if (handle == nullptr) return {};
    const char* name = functions.moGetNameRef(handle);
    return {
        .address = functions.moGetModulePtr(handle),
        .handle = handle,
        .index = functions.moHandleToDataObjId(handle),
        .name = FixedText<11>(name != nullptr ? name : ""),
        .version = version_word(functions.moGetVersion(handle), functions.moGetRevision(handle)),
        .type = functions.moGetType(handle),
        .memory_type = functions.moGetMemType(handle),
    };
}

ncmod_properties get_ncmod_properties_by_name(const YtFunct& functions, std::string_view name) {
    FixedText<kModuleNameMax> terminated;
    // A name that does not fit counts as not found. Searching for its cut form could find a
    // different module.
    if (!terminated.append(name)) return {};
    if (!functions.old_module_interface) {
        return get_ncmod_properties_by_handle(functions, functions.moFindByName(terminated.c_str()));
    }
    const ModuleTableEntry* entry = nullptr;
    if (functions.MO_modul_search(terminated.c_str(), &entry) != 0 || entry == nullptr) return {};
    // The older search yields only an entry of the table, so the index has to be derived from
    // where that entry lies.
    return ModuleTable(functions).properties_of(entry);
}

ModuleSection read_section(const ncmod_properties& module, uint16_t section) {
    uint8_t* start = nullptr;
    uint32_t length = 0;
    uint16_t status = MO_read(module.index, section, 0, &start);
    // The length is asked for only once the start is known, and a failure of either call leaves
    // the bytes empty.
    if (status == 0) status = MO_section_lng(module.index, section, &length);
    return {status, status == 0 ? Bytes(start, length) : Bytes()};
}

uint16_t read_ncdatmod_info(const ncmod_properties& module, ncdatmod_info& info) {
    const ModuleSection head = read_section(module, 0);
    if (head.status != 0) return head.status;
    ByteReader reader(head.bytes);
    reader.seek(kModuleInfoOffset);
    info = reader.le<ncdatmod_info>();
    // A section 0 too short for the record gives `kModuleErrorSection`, so callers must test the
    // result before they use `info`.
    return reader.ok() ? 0 : kModuleErrorSection;
}

ModuleLookup search_nc_mod(const YtFunct& functions, std::string_view name, NcDatModType type, uint16_t section) {
    const ncmod_properties module = get_ncmod_properties_by_name(functions, name);
    // Each failure carries the module's properties too, so a caller can still see what was found
    // under the name.
    const auto failure = [&](LookupError error, uint32_t info = 0) { return ModuleLookup{module, {}, error, info}; };
    if (!module.found()) return failure(LookupError::Missing);
    if (module.type != kModuleTypeData) return failure(LookupError::NotDataModule);

    ncdatmod_info info{};
    if (const uint16_t status = read_ncdatmod_info(module, info)) return failure(LookupError::TypeUnreadable, status);
    if (info.type != type) {
        // Type 12 found where 11 was wanted gives 12 + 256 x 11 = 2828.
        return failure(LookupError::WrongType, static_cast<uint32_t>(info.type) + 256 * static_cast<uint32_t>(type));
    }

    const ModuleSection data = read_section(module, section);
    if (data.status != 0) return failure(LookupError::SectionUnreadable, data.status);
    if (data.bytes.empty()) return failure(LookupError::SectionEmpty, section);
    return {module, data.bytes, std::nullopt, 0};
}

std::optional<ncmod_properties> search_next_nc_mod(const YtFunct& functions, NcDatModType type, uint8_t software_id,
                                                   ModuleCursor& cursor) {
    const NcKind wanted{type, software_id};
    // Each interface advances only its own member of the cursor, so a cursor belongs to a single
    // walk and must start out default-initialized.
    return functions.old_module_interface ? next_in_table(functions, wanted, cursor.table_index)
                                          : next_by_handle(functions, wanted, cursor.handle);
}

}  // namespace krx
