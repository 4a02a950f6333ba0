// Moves data blocks, such as cams and parameter sequences, to and from a drive. The idle task; a failure is left in the
// job's status. A warning about a segment is left there too, but the transfer goes on and counts as done.
#pragma once

#include "drive/services/transfers/transfer_job.h"

namespace krx {

/// From the data object that the record names, or as the request describes it.
void rzt_cmd_dat_block_download(const TransferJob& job);

/// Into the data object or the buffer that the record names. What was created for it stays after a failure.
void rzt_cmd_dat_block_upload(const TransferJob& job);

}  // namespace krx
