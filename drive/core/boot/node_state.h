// The state that the network driver reports for a drive's node. Cyclic code may ask for it.
#pragma once

#include "drive/core/model/nc_list.h"

namespace krx {

/// Acyclic telegrams reach the node.
[[nodiscard]] constexpr bool node_is_ready(pl::NodeState state) {
    return state == pl::NodeState::Acyclic || state == pl::NodeState::Cyclic ||
           state == pl::NodeState::ReadyForCyclic || state == pl::NodeState::CyclicStopped;
}

/// The driver is bringing the node up, which may take any time.
[[nodiscard]] constexpr bool node_is_starting(pl::NodeState state) {
    return state == pl::NodeState::Identifying || state == pl::NodeState::Configuring;
}

/// A virtual drive has no node, and counts as `Cyclic`.
pl::NodeState get_plState_and_write_change_into_net_trace(NcMod& drive);

}  // namespace krx
