// Turns the application's parameter records into the sequence that a drive stores, and sends it. The idle task.
#pragma once

#include <cstdint>
#include <optional>

#include "drive/services/transfers/transfer_job.h"

namespace krx {

/// Gives the length that the sequence has in the drive. Nothing is sent unless every record can be converted.
[[nodiscard]] std::optional<uint32_t> download_sequence(const TransferJob& job, uint16_t index, uint16_t format,
                                                        Bytes records);

}  // namespace krx
