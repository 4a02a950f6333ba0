// The entries of the library that the controller's loader calls; no PLC program calls them. Compiles as C too.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/// INIT, once for each init phase, in the loader's task. The phase's number comes as a pointer-sized integer. Gives 1
/// when the background task could not be started, which the next phase 1 tries again, and 0 otherwise.
int QvTraceSysInit(const void* phase);

/// EXIT, before the static destructors. Always 0.
int QvTraceShutdown(void);

#ifdef __cplusplus
}
#endif
