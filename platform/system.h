// The anchor record of the operating system, lookup of functions by name, and system settings.
#pragma once

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { RPS_TARGET_HARDWARE = 0, RPS_TARGET_SIMULATION = 3 };

enum { RPS_TICK_USEC = 10000 };

/// The system's global record. The system writes it; modules only extend the chain of NC managers.
typedef struct RpsAnchor {
    char os_version[4];            ///< A letter and three digits, such as "V282"; no terminator.
    volatile uint32_t tick_count;  ///< Rises every RPS_TICK_USEC and wraps. Reading it gives up no processor time.
    uint8_t reserved_8[6];
    uint16_t target_kind;    ///< An RPS_TARGET_ value.
    void* nc_manager_chain;  ///< The first entry record of the NC managers, or null.
    uint8_t reserved_20;
    volatile uint8_t service_mode;  ///< Non-zero: the system is not ready for applications, and modules stay passive.
    uint8_t reserved_22[48];
    uint16_t logbooks_locked;  ///< Non-zero: a module loaded after the first init phase must create no logbook.
} RpsAnchor;

static_assert(offsetof(RpsAnchor, tick_count) == 4 && offsetof(RpsAnchor, target_kind) == 14, "anchor layout");
static_assert(offsetof(RpsAnchor, nc_manager_chain) == 16 && offsetof(RpsAnchor, service_mode) == 21, "anchor layout");
static_assert(offsetof(RpsAnchor, logbooks_locked) == 70, "anchor layout");

/// `index` is 0. Never null; the record stays in place for as long as the controller runs.
RpsAnchor* GetRpsAnchorAddress(uint32_t index);

enum { SYS_OK = 0, SYS_E_NOT_FOUND = 3301 };

/// Looks in the table of functions that the system and its modules export; names are plain ("plAction").
/// Sets `*address` (null when not found) and, unless `info` is null, `*info` (reserved, 0).
uint16_t SystemGotSearch(const char* name, void** address, uint32_t* info);

/// Looks in the system's symbol table, where names have a leading underscore ("_cypGetTcNo"). Null when not found.
void* sysSymFindByName(const char* name);

/// By name. Non-zero on a simulation target.
int32_t targetIsYtSim(void);

/// By name. The numeric system setting at this path, or 0 when there is none.
int32_t YTRegDirectGetLong(const char* path);

#ifdef __cplusplus
}
#endif
