// How the controller's diagnostics manager asks for documents and parameter traces; see docs/diagnostics.md.
// Comments begin with the byte offset in the record.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

enum class VdgAction : uint32_t {
    DefineExitFunction = 1,
    NcObjList = 2,  ///< Builds the object list anew, so earlier idents are no longer valid.
    AxisInfo = 3,
    ErrorInfo = 4,
    SaveNetTrace = 5,
    CreateParTraceConfig = 6,
    LoadParTraceConfig = 7,
    StartParTrace = 8,
    StopParTrace = 9,
    GetParTraceInfo = 10,
    ExistingNcObjList = 11,
    GetBasicInfo = 12,
};

inline constexpr uint32_t kVdgReleaseBit = 0x8000'0000;

/// The code that only frees what the action has last put out for an ident.
constexpr VdgAction release_of(VdgAction action) {
    return VdgAction{static_cast<uint32_t>(action) | kVdgReleaseBit};
}

enum class VdgStatus : int32_t { Failed = -1, Done = 0, Busy = 1 };

struct VdgXmlText {
    const char* address;  ///< 0
    uint32_t length;      ///< 4 Without a terminator.
};

/// The caller's. It must stay in place, and its input too, for as long as it is busy.
struct VdgMotionActionRec {
    VdgStatus status;        ///< 0 Written after the texts.
    Reserved<16> reserved4;  ///< 4
    VdgXmlText input;        ///< 20
    VdgXmlText output;       ///< 28 Valid until the action is repeated or released for the same ident.
    VdgXmlText error;        ///< 36 Valid until the next action fails.
};
static_assert(kIsSharedRecord<VdgMotionActionRec, 44>);
static_assert(offsetof(VdgMotionActionRec, input) == 20 && offsetof(VdgMotionActionRec, error) == 36);

/// `VdgMotionAction_Frame`, for one calling task. `ident` is 0 or an "Ident" of the object list. With the answer 0 the
/// record tells the outcome. Any other is an `NcIfResult` or the kernel's status, and the action has not been queued.
using VdgActionEntry = uint32_t (*)(uint32_t ident, VdgAction action, VdgMotionActionRec* record);

/// Called when the manager exits, after which the entry and all texts are gone.
using VdgExitFunction = void (*)(void* argument);

}  // namespace krx
