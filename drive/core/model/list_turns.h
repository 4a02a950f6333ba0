// The quick restart of a drive that runs on reads some of its parameters through lists, over the same channels that
// the high-priority commands of its axes use meanwhile. On the channel of the lists' next request the two take turns:
// a command that waits goes before that request, and once one has gone, the request goes before the next command. So
// a halt never waits for more than one request of the lists, and halts in every cycle cannot hold the lists for ever.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// The idle task, around the lists of a drive that runs on. Take `global_data`.
void begin_list_turns(NcMod& drive);
void end_list_turns(NcMod& drive);

/// The idle task, before a list request on `channel`: true when it may be sent now, and then nothing else is sent on
/// the channel until the list's next call here or its end. Never while a command's request is on its way there. Takes
/// `global_data` while the lists share the channels.
[[nodiscard]] bool list_takes_turn(NcMod& drive, uint8_t channel);

/// The idle task, once its list has no request to send or to await. Takes `global_data` while the lists share the
/// channels.
void list_leaves_channel(NcMod& drive);

/// The cyclic side, under `global_data`, before each step of a high-priority command: true while its first step is to
/// wait for the lists. One that is let go hands the next turn on its channel to the lists.
[[nodiscard]] bool hprio_waits_for_lists(NcMod& drive, const NcObj& object);

}  // namespace krx
