// Actions on a drive's network, on the start-up of all drives and on the network trace. None needs a command slot.
#pragma once

#include "drive/services/actions/action_call.h"

namespace krx {

NcIfResult reinitialise_all_drives(const ActionCall& call);
NcIfResult reinitialise_drive(const ActionCall& call);
NcIfResult exclude_drive(const ActionCall& call);
NcIfResult start_network(const ActionCall& call);
NcIfResult acknowledge_system_restart(const ActionCall& call);
NcIfResult copy_interface_name(const ActionCall& call);
NcIfResult tell_cyclic_task_class(const ActionCall& call);
NcIfResult tell_bus_number(const ActionCall& call);

NcIfResult keep_trace_records(const ActionCall& call);
NcIfResult release_trace_records(const ActionCall& call);
NcIfResult switch_network_trace(const ActionCall& call);
NcIfResult reset_network_trace(const ActionCall& call);
NcIfResult save_network_trace(const ActionCall& call);

}  // namespace krx
