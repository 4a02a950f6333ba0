// Looks platform functions up by name.
#include "drive/core/support/platform_functions.h"

#include <array>
#include <cstddef>

#include "drive/core/support/error_log.h"

namespace krx {
namespace {

using enum BindLevel;

/// A set of functions that is of use only when it is complete.
class Interface {
public:
    // Binding goes on after a missing function, so that the log can name all of them. Names and
    // bits both have room for 32 functions.
    template <typename Function>
    void bind(const char* name, Function*& slot) {
        // If only the third function is missing, `missing_` is 1 << 2 = 4.
        if (!get_p_yt_function(name, slot, Silent)) missing_ |= 1U << count_;
        names_[count_++] = name;
    }

    [[nodiscard]] bool complete() const { return missing_ == 0; }

    // Writes one entry per missing function, each with the whole mask as its information: if the
    // second and third are missing, two entries carry 6.
    void log_missing() const {
        for (size_t i = 0; i < count_; ++i) {
            if ((missing_ >> i & 1U) == 0) continue;
            log_entry(LogNumber::FunctionMissing, missing_, Severity::Error, "\"%s\" (see info)", names_[i]);
        }
    }

private:
    std::array<const char*, 32> names_{};
    size_t count_ = 0;
    uint32_t missing_ = 0;  ///< A bit per function, in the order of binding.
};

// The order of these calls sets the bits in the logged mask, from `_moGetFirst` at bit 0 to
// `_KX_installEx` at bit 14. Moving a line changes what a logged number means.
Interface bind_new_module_interface(YtFunct& functions) {
    Interface interface;
    interface.bind("_moGetFirst", functions.moGetFirst);
    interface.bind("_moGetNext", functions.moGetNext);
    interface.bind("_moFindByName", functions.moFindByName);
    interface.bind("_moHandleToDataObjId", functions.moHandleToDataObjId);
    interface.bind("_moGetNameRef", functions.moGetNameRef);
    interface.bind("_moGetModulePtr", functions.moGetModulePtr);
    interface.bind("_moGetType", functions.moGetType);
    interface.bind("_moGetMemType", functions.moGetMemType);
    interface.bind("_moAttach", functions.moAttach);
    interface.bind("_moDetach", functions.moDetach);
    interface.bind("_moOffset", functions.moOffset);
    interface.bind("_moReadS", functions.moReadS);
    interface.bind("_moGetVersion", functions.moGetVersion);
    interface.bind("_moGetRevision", functions.moGetRevision);
    interface.bind("_KX_installEx", functions.KX_installEx);
    return interface;
}

Interface bind_old_module_interface(YtFunct& functions) {
    Interface interface;
    interface.bind("_KX_install", functions.KX_install);
    interface.bind("_SS_get_tab", functions.SS_get_tab);
    interface.bind("_MO_modul_search", functions.MO_modul_search);
    return interface;
}

// Prefers the newer interface and binds the older one only if the newer is incomplete. Nothing is
// logged unless both fail, so a system that has just the older one starts without error entries.
bool bind_module_interface(YtFunct& functions) {
    const Interface newer = bind_new_module_interface(functions);
    if (newer.complete()) return true;
    const Interface older = bind_old_module_interface(functions);
    // Some functions of the newer interface may be bound even though the set is incomplete.
    // Callers must therefore choose by this flag, as the module lookup does, and not by testing
    // single pointers.
    functions.old_module_interface = older.complete();
    if (older.complete()) return true;
    newer.log_missing();
    older.log_missing();
    return false;
}

// The results are mostly ignored, because a null slot already marks the function as missing. Only
// `_siosGetTimeStamp` leaves a warning.
void bind_optional_functions(YtFunct& functions) {
    get_p_yt_function("_siosGetTimeStamp", functions.siosGetTimeStamp, Warning);
    get_p_yt_function("_siosClockGetTime", functions.siosClockGetTime, Silent);
    get_p_global_function("DT_TO_DTStructure", functions.DT_TO_DTStructure, Silent);
    get_p_global_function("DTStructure_TO_DT", functions.DTStructure_TO_DT, Silent);

    // The three results are taken separately so that all three slots are bound; a single `&&` and
    // `||` expression could skip some of the lookups.
    const bool create = get_p_yt_function("_cypCreateDynamicProg", functions.cypCreateDynamicProg, Silent);
    const bool remove = get_p_yt_function("_cypDeleteDynamicProg", functions.cypDeleteDynamicProg, Silent);
    const bool create_named = get_p_yt_function("_cypCreateDynamicProgEx", functions.cypCreateDynamicProgEx, Silent);
    // Either way of creating is enough, but without the delete function a created program could
    // not be removed again.
    functions.cyclic_programs = remove && (create || create_named);

    get_p_yt_function("_UserLogEvent", functions.UserLogEvent, Silent);
    get_p_yt_function("_siosGetTimeUsec", functions.siosGetTimeUsec, Silent);
    get_p_yt_function("_siosGetTickUsec", functions.siosGetTickUsec, Silent);
    get_p_yt_function("_TcNo2Name", functions.TcNo2Name, Silent);
    get_p_yt_function("_TcGetHandle", functions.TcGetHandle, Silent);
    get_p_yt_function("_TcInfoGetCycleOutputReleaseDisplacement", functions.TcInfoGetCycleOutputReleaseDisplacement,
                      Silent);
    get_p_yt_function("_YTRegDirectGetLong", functions.YTRegDirectGetLong, Silent);
    get_p_yt_function("_CopyKxmModuleByName", functions.CopyKxmModuleByName, Silent);
}

}  // namespace

// This lookup yields no status, so the entry is logged with 0, unlike in `find_global_function`,
// which logs the platform's status.
void* find_yt_function(const char* name, BindLevel level) {
    if (void* address = sysSymFindByName(name)) return address;
    if (level == Error) log_error(0, "%s", name);
    if (level == Warning) log_warning(0, "%s", name);
    return nullptr;
}

void* find_global_function(const char* name, BindLevel level) {
    void* address = nullptr;
    const uint16_t status = SystemGotSearch(name, &address, nullptr);
    if (status == SYS_OK) return address;
    if (level == Error) log_error(status, "\"%s\" (see info)", name);
    if (level == Warning) log_warning(status, "\"%s\" (see info)", name);
    return nullptr;
}

// The first missing requirement ends the binding and leaves the later slots as they were. The
// optional functions come last, so they are looked up only when the manager can run.
bool InitYtFunct(YtFunct& functions) {
    if (!bind_module_interface(functions)) return false;
    if (!get_p_yt_function("_TcGetCurrentProgramId", functions.TcGetCurrentProgramId, Error)) return false;
    if (!get_p_yt_function("_cypGetTcNo", functions.cypGetTcNo, Error)) return false;
    bind_optional_functions(functions);
    return true;
}

void nc_read_fileio_fun(FileFunctions& functions) {
    // The chain stops at the first missing function: slots before it are bound and those after it
    // are not looked up. Callers must go by `available`, not by a single pointer.
    functions.available = get_p_global_function("FileCreate", functions.FileCreate, Silent) &&
                          get_p_global_function("FileOpen", functions.FileOpen, Silent) &&
                          get_p_global_function("FileClose", functions.FileClose, Silent) &&
                          get_p_global_function("FileRead", functions.FileRead, Silent) &&
                          get_p_global_function("FileWrite", functions.FileWrite, Silent) &&
                          get_p_global_function("FileCopy", functions.FileCopy, Silent) &&
                          get_p_global_function("FileDelete", functions.FileDelete, Silent);
}

// Bound at level Error, unlike the file functions, because a missing `ncda_wr` makes the call
// fail.
bool nc_read_ncda_fun(FileFunctions& functions) {
    return get_p_global_function("ncda_wr", functions.ncda_wr, Error);
}

}  // namespace krx
