// How a command step transfers one parameter over the cyclic channel of its object: one step sends the request, and
// the following ones look for the answer. Cyclic code, under "Krx10GlVarCritS".
//
// Every failure, be it a refused request, an error answer or a time-out, is entered into the object here.
#pragma once

#include <algorithm>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

struct ParameterRequest {
    Access access = Access::Read;
    DrvParId par_id{};
    ParData data{};
    bool untraced = false;
};

[[nodiscard]] constexpr ParameterRequest read_of(DrvParId par_id) {
    return {.access = Access::Read, .par_id = par_id};
}

/// A read that is repeated too often to go into the network trace.
[[nodiscard]] constexpr ParameterRequest poll_of(DrvParId par_id) {
    return {.access = Access::Read, .par_id = par_id, .untraced = true};
}

/// The values follow one another without gaps; the rest of the data is zero.
template <Plain... Values>
[[nodiscard]] ParameterRequest write_of(DrvParId par_id, const Values&... values) {
    static_assert((sizeof(Values) + ... + 0) <= sizeof(ParData));
    ParameterRequest request{.access = Access::Write, .par_id = par_id};
    [[maybe_unused]] auto next = request.data.begin();
    ((next = std::ranges::copy(bytes_of(values), next).out), ...);
    return request;
}

enum class [[nodiscard]] Outcome : uint8_t{
    Waiting,    Answered,
    Warning,     ///< An error answer whose number is a warning's.
    Error,       ///< Any other error answer.
    Unanswered,  ///< The request timed out, or the channel did not take it.
};

/// `Waiting` or `Unanswered`.
Outcome send_request(NcMod& drive, NcObj& object, const ParameterRequest& request);
Outcome await_answer(NcMod& drive, NcObj& object);

/// Sends in step `send` of the slot and waits in the step after it. At the end the slot is back in step `send`.
template <typename Code, typename Step = uint8_t>
Outcome transfer_parameter(NcMod& drive, NcObj& object, CommandSlot<Code>& slot, const ParameterRequest& request,
                           Step send = {}) {
    const bool sent = slot.template step<Step>() != send;
    const Outcome outcome = sent ? await_answer(drive, object) : send_request(drive, object, request);
    slot.set_step(static_cast<uint8_t>(send) + (outcome == Outcome::Waiting ? 1 : 0));
    return outcome;
}

/// The data of the answer that has just come.
template <Plain T>
[[nodiscard]] T answer_of(NcMod& drive, const NcObj& object) {
    static_assert(sizeof(T) <= sizeof(ParData));
    return load_le<T>(drive.channel_of(object).cyclic.input.telegram.data.data());
}

/// For commands of many requests, between two of them: true when a high-priority command waits. That one then gets the
/// channel for this cycle, and the caller must send nothing.
[[nodiscard]] bool give_way_to_hprio(NcChannel& channel);

}  // namespace krx
