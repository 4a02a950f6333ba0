// The idle task "Krx10NcIdleTask": everything that may block, take long or touch files runs here, a message at a time.
#pragma once

namespace krx {

/// The task's body. It finds the manager through the entry record, and never returns.
void nc_man(void* argument);

}  // namespace krx
