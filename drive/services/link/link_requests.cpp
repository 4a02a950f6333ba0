// The requests of the NC test: the link task finds them in the objects' test blocks and the idle task carries them
// out through the manager's own action entry, one at a time.
#include "drive/core/runtime/link_handlers.h"
#include "drive/services/actions/action_entries.h"
#include "drive/services/link/exclusive_mode.h"

namespace krx {
namespace {

/// The block of an object that the tool can reach; null for the manager object.
NcTestBlock* test_block_of(const NcObj& object) {
    switch (object.type) {
        case NcObjType::Axis:
        case NcObjType::VirtualAxis: return &object.axis().test;
        case NcObjType::Module: return &object.module().test;
        case NcObjType::Trace: return &object.trace().test;
        default: return nullptr;
    }
}

bool has_request(const NcObj& object) {
    const NcTestBlock* test = test_block_of(object);
    if (test == nullptr) return false;
    const NcExclusiveRequest exclusive = test->exclusive_request;
    const bool mode_change = exclusive == NcExclusiveRequest::Enter || exclusive == NcExclusiveRequest::Leave;
    return test->action_request != 0 || (object.has_axis_struct() && mode_change);
}

/// The next object with a request, from where the last scan stopped; each object is looked at once.
NcObj* next_request(const nc_list& manager, NcLinkContext& link) {
    const auto count = static_cast<uint32_t>(manager.objects.size());
    for (uint32_t looked_at = 0; looked_at < count; ++looked_at) {
        const uint32_t index = (link.scan + looked_at) % count;
        if (!has_request(manager.objects[index])) continue;
        link.scan = (index + 1) % count;
        return &manager.objects[index];
    }
    return nullptr;
}

bool switch_pending(const NcObj& object) {
    return object.link.request != LinkSwitch::Request::None;
}

/// A busy answer leaves the request in place, so that the next scan takes the object again.
void execute_action(NcObj& object, NcTestBlock& test) {
    const NcIfResult result =
        MotionComp_ncaction_hw(object, static_cast<NcSubject>(test.subject), static_cast<NcAction>(test.action));
    test.action_result = static_cast<uint16_t>(result);
    test.action_request = result == NcIfResult::Busy ? NcTestBlock::kRequestAgain : 0;
}

void exec_ax_cmd(nc_list& manager, NcObj& axis) {
    exclusive_mode_step(manager, axis);
    NcAxisStruct& driven = axis.axis();
    if (driven.test.action_request == 0) return;
    if (!axis.access.exclusive && driven.test_options.work_in_place == 0) {
        driven.test.action_result = link_word(NcLinkResult::NotExclusive);
        return;
    }
    execute_action(axis, driven.test);
}

void execute_requested_action(NcObj& object, NcTestBlock& test) {
    if (test.action_request != 0) execute_action(object, test);
}

void exec_mod_cmd(NcObj& module) {
    execute_requested_action(module, module.module().test);
}

void exec_mutrc_cmd(NcObj& trace) {
    execute_requested_action(trace, trace.trace().test);
}

/// While the drives are being started, actions are not carried out.
void exec_ax_cmd_during_BasisInit(nc_list& manager, NcObj& axis) {
    exclusive_mode_step(manager, axis);
}

void nclink_cmd_exe_during_BasisInit(nc_list& manager, NcObj& object) {
    if (object.has_axis_struct() && !switch_pending(object)) exec_ax_cmd_during_BasisInit(manager, object);
}

}  // namespace

void nclink_cmd_tst(nc_list& manager) {
    NcLinkContext& link = *manager.nc_link.context;
    if (link.busy) return;
    NcObj* const object = next_request(manager, link);
    if (object == nullptr) return;
    if (manager.startup.state < BasisInitState::Running) return nclink_cmd_exe_during_BasisInit(manager, *object);

    link.command = object;
    link.busy = true;
    const RtkStatus status = manager.post({IdleCode::NcLinkCommand});
    // The table head tells of the last hand-over, so a success clears what a failure wrote.
    NcLinkTableHead& table = *manager.nc_link.table;
    table.handover_error = status == RTK_OK ? 0 : link_word(NcLinkResult::HandoverFailed);
    table.fifo_status = static_cast<uint16_t>(status);
    if (status != RTK_OK) link.busy = false;
}

void nclink_cmd_exe(nc_list& manager) {
    NcLinkContext& link = *manager.nc_link.context;
    NcObj* const object = link.command;
    if (object != nullptr && !switch_pending(*object)) {
        switch (object->type) {
            case NcObjType::Axis:
            case NcObjType::VirtualAxis: exec_ax_cmd(manager, *object); break;
            case NcObjType::Module: exec_mod_cmd(*object); break;
            case NcObjType::Trace: exec_mutrc_cmd(*object); break;
            default: break;
        }
    }
    link.busy = false;
}

}  // namespace krx
