// One transfer of a drive-module object as the idle task sees it, and what the kinds of transfer have in common.
#pragma once

#include <optional>

#include "drive/core/network/acyclic_channel.h"
#include "drive/services/transfers/data_object.h"

namespace krx {

/// Descriptor and status belong to the idle task until it marks the object's command as done.
struct TransferJob {
    explicit TransferJob(const NcObj& module)
        : manager(*module.drive->manager),
          requester(*module.module().work.transfer_object),
          descriptor(*module.module().work.transfer),
          status(module.module().work.transfer_status) {}

    nc_list& manager;
    const NcObj& requester;
    NcTransferDescriptor& descriptor;
    err_rec& status;

    AcycAccess access() const { return {requester, status}; }

    /// Null when the descriptor's `request` describes the transfer.
    NcDataBlockRecord* record() const {
        return descriptor.record_object != nullptr ? &descriptor.record_object->axis().data_block : nullptr;
    }
};

/// The information of `ParameterIdReserved` tells which kind of transfer refused the ID.
inline constexpr uint32_t kRefusedInSequence = 2;
inline constexpr uint32_t kRefusedInTable = 3;

[[nodiscard]] FileName name_of(const NcDataBlockRecord& record);

/// Whether the record names a data module or a file. `no_name` is the error for an empty name.
[[nodiscard]] bool names_data_object(const NcDataBlockRecord& record, NcErrorNumber no_name, err_rec& status);

/// The data in the request's module, which must be of `type`, or else at its address.
[[nodiscard]] std::optional<DataObject> data_of(const nc_list& manager, const NcDataBlockRequest& request,
                                                NcDatModType type, err_rec& status);

/// The data at the request's address.
[[nodiscard]] std::optional<DataObject> data_in_memory(const NcDataBlockRequest& request, err_rec& status);

/// Tells the application of a success. Without a module, `module` is 0 and `data` is not shown.
void report_done(NcDataBlockRecord& record, uint32_t length, ModuleIdent module, const void* data);
void report_done(NcDataBlockRequest& request, uint32_t length);

}  // namespace krx
