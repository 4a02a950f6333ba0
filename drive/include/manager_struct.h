// The application structure of the manager object: the start-up of all drives, and the network trace.
// Comments begin with the byte offset, as in nc_types.h.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

struct NcManagerStartup {
    uint8_t started;         ///< 92
    uint8_t progress;        ///< 93 In percent.
    uint8_t done;            ///< 94
    Reserved<1> reserved95;  ///< 95
};

struct NcManagerNetTrace {
    uint8_t enabled;              ///< 96 The state that the trace returns to after a save or a reset.
    uint8_t reset_pending;        ///< 97
    uint8_t startup_kept;         ///< 98 The records of the start-up are safe from being overwritten.
    uint8_t kept_by_application;  ///< 99 So are those up to `NcAction::KeepRecords`.
    NcDataObject save;            ///< 100
    err_rec save_status;          ///< 176
};

struct NcManagerStruct {
    static constexpr uint16_t kStatedSize = 232;  ///< What `header.size` says: up to `text_snapshot`.

    NcStructHeader header;        ///< 0
    NcManagerStartup startup;     ///< 92
    NcManagerNetTrace net_trace;  ///< 96
    NcMsgBlock message;           ///< 184
    NcMsgBlock text_snapshot;     ///< 232 The message block as it was when its text was asked for.
};
static_assert(kIsSharedRecord<NcManagerStruct, 280>);
static_assert(offsetof(NcManagerStruct, net_trace.save) == 100);
static_assert(offsetof(NcManagerStruct, net_trace.save_status) == 176);
static_assert(offsetof(NcManagerStruct, text_snapshot) == NcManagerStruct::kStatedSize);

}  // namespace krx
