// The single-parameter pattern on top of the cyclic channel.
#include "drive/services/commands/parameter_request.h"

#include "drive/core/model/error_records.h"
#include "drive/core/network/cyclic_channel.h"

namespace krx {

// When the channel does not take the request, nothing is under way: the error is entered at once,
// and the caller has no answer to wait for.
Outcome send_request(NcMod& drive, NcObj& object, const ParameterRequest& request) {
    NcChannel& channel = drive.channel_of(object);
    channel.cyclic.request_id = request.par_id;
    channel.cyclic.request_data = request.data;
    channel.cyclic.untraced = request.untraced;
    if (cyc_par_requ(drive, channel.status, request.access, object.trace_extra(), object.channel)) {
        return Outcome::Waiting;
    }
    write_and_clear_ncobj_cmd_err_rec(drive, object);
    return Outcome::Unanswered;
}

// Without an outstanding request the channel is not asked again, and the status alone decides the
// outcome.
Outcome await_answer(NcMod& drive, NcObj& object) {
    NcChannel& channel = drive.channel_of(object);
    if (channel.cyclic.outstanding && cyc_par_resp(drive, channel.status, object.channel) == Progress::Running) {
        return Outcome::Waiting;
    }
    if (!channel.status.failed()) return Outcome::Answered;

    // The number is judged first, because the next call clears the record that holds it.
    const bool warning = is_warning(channel.status.number);
    write_and_clear_ncobj_cmd_err_rec(drive, object);
    if (channel.cyclic.response_id == DrvParId::None) return Outcome::Unanswered;
    return warning ? Outcome::Warning : Outcome::Error;
}

// The pending count is only looked at, not lowered, and in_step changes only when the caller has
// to yield.
bool give_way_to_hprio(NcChannel& channel) {
    if (channel.queue.hprio_pending == 0) return false;
    channel.queue.in_step = false;
    return true;
}

}  // namespace krx
