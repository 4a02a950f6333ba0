// Dynamic data points: values that another module offers for recording. Compiles as C too.
//
// A variable's name is "*DDP:" or "*TRK:" and then a letter; it is compared exactly. Its address or getter must stay
// valid until it has been unregistered and no trace object that names it records any more.
#pragma once

#include <stdbool.h>

#include "platform/iec_types.h"
#include "trace/include/QvTraceTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/// The variables of one module.
typedef struct __qvtrace_dyndp_lib __qvtrace_dyndp_lib;

/// Called in a cyclic context for every sample. Writes the value, at most 8 bytes, or answers false when there is none
/// now: 0 is then recorded, and a start trigger on it is not evaluated.
typedef bool (*QvTraceValueGetter)(const char* name, IEC_TYPE type, void* buffer);

/// The name begins with a letter and is unique whatever its case.
QvTraceStatus _im_RegisterDDpTraceLibrary(__qvtrace_dyndp_lib** out, const char* name);
QvTraceStatus _im_RegisterDDpTraceVariable(__qvtrace_dyndp_lib* lib, const char* name, IEC_TYPE type,
                                           const void* address);
QvTraceStatus _im_RegisterDDpValueGetter(__qvtrace_dyndp_lib* lib, const char* name, IEC_TYPE type,
                                         QvTraceValueGetter getter);
QvTraceStatus _im_UnregisterDDpTraceVariable(__qvtrace_dyndp_lib* lib, const char* name);
/// Takes the library's variables with it.
QvTraceStatus _im_UnregisterDDpTraceLibrary(__qvtrace_dyndp_lib* lib);

#ifdef __cplusplus
}
#endif
