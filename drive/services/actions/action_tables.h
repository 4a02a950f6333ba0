// The dispatcher's tables, one file for each. A handler that refuses an action has changed nothing.
#pragma once

#include <optional>

#include "drive/services/actions/action_call.h"

namespace krx {

/// Actions that need no command slot. Nothing for all others.
std::optional<NcIfResult> answer_immediately(const ActionCall& call);

// The rest runs under "Krx10GlVarCritS", with the object's command slot claimed.

Verdict decide_axis_command(const ActionCall& call);
Verdict decide_module_command(const ActionCall& call);
Verdict decide_trace_command(const ActionCall& call);

bool is_setup_subject(NcSubject subject);
Verdict decide_setup_command(const ActionCall& call);

bool is_transfer(NcSubject subject, NcAction action);
/// Hands the transfer to the drive module of the axis's channel.
NcIfResult start_transfer(const ActionCall& call);

/// Makes `request`, which may be null, the one that learns of the end of the next parameter sequence.
void watch_sequence(NcTransferDescriptor& transfer, NcDataBlockRequest* request);

/// With the high-priority slot claimed instead: marks the set-up that `parameter_object` holds as being stopped.
void note_setup_stop(const ActionCall& call, NcObj& parameter_object);

}  // namespace krx
