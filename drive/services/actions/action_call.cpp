/*
 * Works out, for one action, the task class that its caller counts as, the object whose axis
 * structure holds its parameters, and the verdict of the table row that fits it.
 */
#include "drive/services/actions/action_call.h"

#include <algorithm>

namespace krx {

uint8_t ActionCall::caller_task_class() const {
    const uint8_t own = manager.cycle.task_class;
    const auto outside = static_cast<uint8_t>(own + 1);
    if ((flags & kActionOutsideManagerClass) != 0) return outside;
    if ((flags & kActionInManagerClass) != 0) return own;

    // The library's hook may run in a task of the manager, where there is no program to ask about.
    const bool in_hook = manager.cycle.in_application_hook;
    const CypHandle program = manager.yt.TcGetCurrentProgramId();
    if (program == 0) return in_hook ? own : outside;
    const auto task_class = static_cast<uint8_t>(manager.yt.cypGetTcNo(program));
    // With the manager in class 1, a program in class 4 counts as 4, but inside the hook as min(4,
    // 1) = 1.
    return in_hook ? std::min(task_class, own) : task_class;
}

HandleLookup ActionCall::parameter_object() const {
    const NcAxisStruct& axis = object.axis();
    NcObj* named = (flags & kActionSecondStructure) != 0 ? axis.second_object : axis.own_object;
    if (named == nullptr) return {.result = NcIfResult::NullObject};
    // Tested before has_axis_struct, so a handle that does not point to itself is asked nothing
    // more.
    if (named->head.self != named) return {.result = NcIfResult::InvalidHandle};
    if (!named->has_axis_struct()) return {.result = NcIfResult::InvalidObjectType};
    return {.object = named};
}

Verdict decide(std::span<const CommandRow> table, NcSubject subject, const ActionCall& call) {
    const auto match = match_row(table, subject, call.action, call.object.type);
    // Without a fitting row, the refusal chosen by match_row is the answer and no command is
    // queued.
    return match.handler != nullptr ? match.handler(call) : answer(match.refusal);
}

}  // namespace krx
