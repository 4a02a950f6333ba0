// Drive-parameter tables, which are XML documents: sends them to a drive, and rewrites them with the drive's values.
// Parameters that are newer than the drive's operating system are passed over. The idle task; the first failure ends
// a job and is left in its status.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "drive/services/transfers/transfer_job.h"

namespace krx {

void rzt_cmd_xml_krx_par_download(const TransferJob& job);
void rzt_cmd_xml_krx_par_upload(const TransferJob& job);

struct TableUpload {
    const DataObject& source;
    NcDataObjectType type = NcDataObjectType::DataModule;  ///< Of the result, like `name`.
    FileName name;
    bool reserved_ids_allowed = false;
};

struct UploadedTable {
    uint32_t count = 0;      ///< Of the enabled parameters.
    InstalledModule module;  ///< All zero for a file.
};

/// Writes nothing unless all values could be read. The result may take the place of the source.
[[nodiscard]] std::optional<UploadedTable> rzt_cmd_xml_krx_par_upload_execute(const AcycAccess& access,
                                                                              const TableUpload& upload);

/// Appends the parameters of the named table to the list with which the axis starts its set-up.
[[nodiscard]] bool rzt_cmd_setup_ini_apt_par(const NcObj& axis, std::string_view table, ParameterList& list,
                                             err_rec& status);

}  // namespace krx
