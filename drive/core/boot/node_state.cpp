// Asks the driver for a node's state, and keeps its changes in the network trace.
#include "drive/core/boot/node_state.h"

#include "drive/core/model/net_trace.h"

namespace krx {

pl::NodeState get_plState_and_write_change_into_net_trace(NcMod& drive) {
    if (drive.is_virtual()) return pl::NodeState::Cyclic;
    const auto state = static_cast<uint16_t>(drive.manager->plk.plState(drive.plk.ident));
    if (drive.boot.traced_node_state.exchange(state) != state) {
        write_info_net_trace(drive, 0, 0, NetTraceCode::NodeState, state);
    }
    return static_cast<pl::NodeState>(state);
}

}  // namespace krx
