/*
 * Stores what a set-up has found for an axis under the name in the set-up's result structure. The
 * drive-module object leads to the axis, and the axis to a copy of its set-up work. The kind in
 * that copy chooses the way: a range of the axis structure is saved as init parameters, or a
 * parameter table is filled with values from the drive. An empty optional means failure, with the
 * error in the transfer status; ident and done flag then stay untouched.
 */
#include "drive/services/transfers/setup_save.h"

#include <cstddef>
#include <mutex>

#include "drive/services/transfers/init_par_module.h"
#include "drive/services/transfers/parameter_table.h"
#include "drive/services/transfers/transfer_status.h"
#include "drive/tables/setup_tables.h"

namespace krx {
namespace {

/// Empty for the kinds that have none.
std::string_view built_in_table(NcSetupCode kind) {
    switch (kind) {
        case NcSetupCode::AsynchronousMotor: return kAsynchronousMotorSetupTable;
        case NcSetupCode::SynchronousMotor: return kSynchronousMotorSetupTable;
        case NcSetupCode::CurrentRipple: return kIsqRippleSetupTable;
        default: return {};
    }
}

std::optional<ModuleIdent> save_as_table(const AcycAccess& access, std::string_view name, NcSetupCode kind) {
    const ModuleLookup found = search_nc_mod(access.drive().manager->yt, name, NcDatModType::DriveParameterXml);
    // Only a missing module lets the built-in table step in. Any other lookup error is reported,
    // even for a kind that has such a table.
    const bool built_in = found.error == LookupError::Missing && !built_in_table(kind).empty();
    if (found.error && !built_in) {
        found.report(NcErrorNumber::ParTableMissing, access.status());
        return std::nullopt;
    }
    const DataObject source = built_in ? DataObject{.data = text_bytes(built_in_table(kind))} : data_object_of(found);
    // The result takes the name that was searched for, so an existing module is both the source
    // and the target.
    const auto table = rzt_cmd_xml_krx_par_upload_execute(access, {.source = source, .name = {.name = name}});
    if (!table) return std::nullopt;
    if (table->count == 0) return fail(access.status(), NcErrorNumber::ParTableNoParameters);
    return table->module.ident;
}

/// A set-up whose results were read back into the axis structure saves them as init parameters; the others leave
/// theirs in the drive.
std::optional<ModuleIdent> save(const NcObj& axis, const SetupWork& setup, std::string_view name, err_rec& status) {
    // `start` and `length` are a byte range within `NcAxisStruct`, hence the `offsetof` and
    // `sizeof` pairs below.
    const auto save_fields = [&](uint32_t start, uint32_t length) {
        return rzt_cmd_save_init_par(*setup.holder, status, {name, start, length, /*must_exist=*/true});
    };
    switch (setup.save_kind) {
        case NcSetupCode::Movement:
            return save_fields(offsetof(NcAxisStruct, limits.par125), sizeof(NcAxisLimits::par125));
        case NcSetupCode::Controller: return save_fields(offsetof(NcAxisStruct, controller), sizeof(NcAxisController));
        case NcSetupCode::InitialParameters:
        case NcSetupCode::AsynchronousMotor:
        case NcSetupCode::SynchronousMotor:
        case NcSetupCode::MotorPhasing:
        case NcSetupCode::CurrentRipple: return save_as_table(AcycAccess(axis, status), name, setup.save_kind);
        // A 0 is still a value, unlike `nullopt`: the caller reports success with ident 0,
        // although nothing was saved.
        default: return 0;
    }
}

SetupWork setup_work_of(const NcObj& axis) {
    // The copy is made under the lock so that its fields belong together; the lock is released
    // before the saving starts.
    const std::lock_guard lock(axis.drive->manager->locks.global_data);
    return axis.work.setup;
}

}  // namespace

void rzt_save_setup_parameters(const NcObj& module) {
    NcModuleWork& work = module.module().work;
    const NcObj& axis = *work.transfer_object;
    const SetupWork setup = setup_work_of(axis);
    NcSetupDataObject& result = setup.holder->axis().setup.data_object;

    const std::string_view name = text_in(result.name);
    if (name.empty()) {
        set_error(work.transfer_status, NcErrorNumber::DataObjectNameMissing);
    } else if (const auto ident = save(axis, setup, name, work.transfer_status)) {
        // The ident must be in place before the flag, since a task that polls `done` reads it
        // next.
        result.ident = *ident;
        raise_flag(result.done);
    }
}

}  // namespace krx
