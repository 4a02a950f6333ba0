// The entries of the drive manager that the controller's loader calls; no motion library calls them. Compiles as C too.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/// INIT, with phase 0 and then 1, in the loader's task. Phases other than 0 and 1 are ignored. Always 0: a failure
/// goes to the error log.
uint32_t nc_man_init(uint32_t phase);

/// EXIT. Ends the manager's tasks and withdraws it. Its memory, FIFOs and critical sections stay. Always 0.
uint32_t nc_man_exit(void);

#ifdef __cplusplus
}
#endif
