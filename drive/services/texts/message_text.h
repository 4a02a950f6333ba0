// Serves the application's requests for the text of an error record. Any task may ask; nothing here waits.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/include/nc_types.h"

namespace krx {

/// Fills the request's buffer, then sets its lines and its status.
void message_text(const nc_list& manager, NcMsgBlock& request);

/// Marks the request as under way. False, with its status set, when it has no usable buffer.
[[nodiscard]] bool accept_text_request(NcTextRequest& request);

/// Hands an accepted request to the idle task, or gives it its status at once when that fails. With a `snapshot` of the
/// block, the text is made from that, whatever errors come and go meanwhile.
void post_text_request(const nc_list& manager, NcMsgBlock& request, NcMsgBlock* snapshot);

/// The entry that `ncalloc_hw` hands out.
void message_text_export(nc_list* manager, NcMsgBlock* request, NcTextMode mode);

}  // namespace krx
