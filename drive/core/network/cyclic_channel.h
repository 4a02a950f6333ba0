// The cyclic parameter channel: a request stays in a drive channel's outgoing frame until the incoming one repeats its
// counter. Cyclic code. A channel is used by one task at a time, and no lock is taken. Every function fills `status`
// when the request fails and leaves it alone otherwise.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"

namespace krx {

/// Sends the channel's `request_id` and `request_data`. False while the previous request is outstanding and within its
/// time.
[[nodiscard]] bool cyc_par_requ(NcMod& drive, err_rec& status, Access access, uint8_t extra, uint8_t channel);

/// The same with the request placed first. `data` are at most six bytes; the rest is sent as zeros.
[[nodiscard]] bool cyc_par_write(NcMod& drive, err_rec& status, DrvParId par_id, Bytes data, uint8_t extra,
                                 uint8_t channel);
[[nodiscard]] bool cyc_par_read(NcMod& drive, err_rec& status, DrvParId par_id, uint8_t extra, uint8_t channel);

/// Once it has finished, the channel's `response_id` and `input.telegram.data` hold the answer.
Progress cyc_par_resp(NcMod& drive, err_rec& status, uint8_t channel);

/// Puts a request into the outgoing frame under the next counter, whether or not the last one was answered.
void put_cyc_telegram(CycParChannel& cyclic, DrvParId par_id, const ParData& data, Access access);

/// The counter of the incoming telegram. Read it before the telegram's other fields.
[[nodiscard]] uint8_t answered_counter(CycParChannel& cyclic);

}  // namespace krx
