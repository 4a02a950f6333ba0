// Reads the idle task's FIFO and hands each message to the code that does its work.
#include "drive/core/runtime/idle_task.h"

#include "drive/core/model/entry_chain.h"
#include "drive/core/model/nc_list.h"
#include "drive/core/runtime/idle_handlers.h"
#include "drive/core/runtime/reinitialisation.h"
#include "platform/kernel.h"
#include "platform/system.h"

namespace krx {
namespace {

constexpr uint32_t kLookUpAgainUsec = 1000 * RPS_TICK_USEC;

nc_list& await_manager() {
    nc_list* manager = nullptr;
    while (GetRpsAnchorAddress(0)->service_mode != 0 || get_p_nc_list(manager) != NcIfResult::Ok) {
        RtkSleepTaskUsec(kLookUpAgainUsec);
    }
    return *manager;
}

void switch_object(NcObj& object, NcAction action) {
    if (action == NcAction::SwitchOn || action == NcAction::SwitchOff) {
        object.access.usable_without_network = action == NcAction::SwitchOn;
    }
}

void dispatch(nc_list& manager, const NcIdleTaskMsg& message) {
    const auto [code, a, b, c] = message;
    switch (code) {
        case IdleCode::MessageText:
            return handle_message_text(manager, *a.pointer<NcMsgBlock>(), b.pointer<NcMsgBlock>());
        case IdleCode::ReadBootState: return read_boot_state_for_reinit(*a.pointer<NcMod>());
        case IdleCode::SwitchObject: return switch_object(*a.pointer<NcObj>(), b.value<NcAction>());
        default: return;
    }
}

}  // namespace

void nc_man(void* /*argument*/) {
    nc_list& manager = await_manager();
    for (;;) {
        NcIdleTaskMsg message;
        if (RtkReadFifo(manager.tasks.idle_fifo, &message, sizeof(message), RTK_WAIT_FOREVER) == RTK_OK) {
            dispatch(manager, message);
        }
    }
}

}  // namespace krx
