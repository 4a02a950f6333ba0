// Which acyclic telegrams go into the network trace. Polls and the segments of long blocks would flush out all else.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Records a telegram, whatever it is.
void trace_telegram(NcMod& drive, uint32_t ident, const AcycTelegram& telegram, uint8_t extra);

[[nodiscard]] uint32_t request_ident(const NcMod& drive, const AcycTelegram& request);
[[nodiscard]] uint32_t response_ident(const NcMod& drive, const AcycTelegram& response);

/// Records a request that has just been sent, if it is of interest.
void trace_request(NcMod& drive, uint32_t ident, const AcycTransfer& transfer);

/// Records a telegram that came while `transfer` was the drive's latest request, if it is of interest.
void trace_response(NcMod& drive, const AcycTransfer& transfer, const AcycTelegram& response);

}  // namespace krx
