// The handlers of the idle task's messages that the services define. They run in the idle task and may block.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Composes the text for `request`, from `snapshot` when there is one.
void handle_message_text(const nc_list& manager, NcMsgBlock& request, const NcMsgBlock* snapshot);

}  // namespace krx
