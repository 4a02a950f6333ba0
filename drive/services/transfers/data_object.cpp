// Gets the data of an NC data module or a file.
#include "drive/services/transfers/data_object.h"

namespace krx {

DataObject data_object_of(const ModuleLookup& found) {
    DataObject object{.data = found.data, .module = found.module.index};
    if (found.module.memory_type != ncmod_properties::kUnknownMemoryType) object.memory_type = found.module.memory_type;
    return object;
}

std::optional<DataObject> nc_get_datobj_data(const nc_list& manager, NcDataObjectType type, const FileName& name,
                                             NcDatModType expected, err_rec& status) {
    if (type != NcDataObjectType::DataModule) {
        auto content = nc_file_load(manager, name, status);
        if (!content) return std::nullopt;
        return DataObject{.data = content->bytes(), .file_content = std::move(*content)};
    }

    const ModuleLookup found = search_nc_mod(manager.yt, name.name, expected);
    if (found.error) {
        found.report(NcErrorNumber::DataModuleMissing, status);
        return std::nullopt;
    }
    return data_object_of(found);
}

}  // namespace krx
