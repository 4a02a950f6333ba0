// How failures reach the application: an object's message block shows one error record, and a FIFO holds those behind
// it. Any task may call these functions; none waits for more than a critical section.
#pragma once

#include <cstdint>

#include "drive/core/model/nc_list.h"

namespace krx {

/// Enters a record and mirrors it into the network trace. When the FIFO is full, only the loss is noted.
void write_err_rec(NcObj& object, const err_rec& record);

enum class ErrorTrace : uint8_t { None, Once };

/// Enters a record into the drive's axes and virtual axes.
void write_err_rec_all(NcMod& drive, const err_rec& record, ErrorTrace trace = ErrorTrace::Once);

/// Into one object or, without one, into all of the drive's.
void write_err_rec_into_NcObjects_and_NetTrace(NcMod& drive, const err_rec& record, NcObj* object);

/// Enters a status record and empties it.
void write_and_clear_mod_err_rec(NcObj& object, err_rec& status);

/// The same with the status record of the object's channel.
void write_and_clear_ncobj_cmd_err_rec(NcMod& drive, NcObj& object);
void write_err_rec_cmd(NcMod& drive, NcObj& object, NcErrorNumber number, DrvParId par_id);

/// Traces one of the manager's own errors and tells the network's error channel. Other numbers are ignored.
void write_ncman_err_net_trace(NcMod& drive, const err_rec& record, uint8_t extra = 0, uint8_t channel = 0);
void write_global_ncman_err_net_trace(nc_list& manager, const err_rec& record);

/// Notes which cyclic sender the drive has stopped, if the record tells of that.
void write_ma_cyclic_send_err_stop_mc_ncmod_channel(NcMod& drive, const err_rec& record, uint8_t channel);

/// Replaces the record that the message block shows by the next one, if any.
void acknowledge_err_rec(NcObj& object);

/// The entry through which a motion library enters an error of its own.
NcIfResult EnterErrorRecord(nc_list* manager, NcStructHeader* handle, const err_rec* record);

}  // namespace krx
