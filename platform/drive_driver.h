// The drive driver LvtKrxDrv. It is a module of its own: its action function is found with SystemGotSearch.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr const char* KRXDRV_ACTION_SYMBOL = "lvtKrxDrv_action";

/// Returns 0, or the number of a refusal. Never waits.
using KrxDrvActionFunction = int16_t(int32_t action, void* data, int32_t size);

enum KrxDrvAction : int32_t {
    KRXDRV_TRACE_START = 30,  ///< This and the next three take the trace's KRXDRV_PAR_TRACE.
    KRXDRV_TRACE_STOP = 31,   ///< Before version 0.1 it drops the samples; since then it delivers them.
    KRXDRV_TRACE_TRIGGER = 32,
    KRXDRV_TRACE_ABORT = 34,    ///< Since version 0.1.
    KRXDRV_GET_HANDLE = 256,    ///< Takes a KRXDRV_HANDLE_QUERY.
    KRXDRV_GET_VERSION = 1031,  ///< Takes a KRXDRV_VERSION.
};

struct KRXDRV_HANDLE_QUERY {
    const char* drive_name;
    uint32_t handle;  ///< Out; stays 0 for an unknown drive.
    uint32_t reserved;
};

struct KRXDRV_VERSION {
    uint32_t major;
    uint32_t minor;
    uint32_t reserved;
};

struct KRXDRV_PAR_TRACE_DATAPOINT {
    uint32_t drive;
    uint8_t axis_index;  ///< From 0.
    uint8_t reserved;
    uint16_t par_id;

    bool operator==(const KRXDRV_PAR_TRACE_DATAPOINT&) const = default;
};

struct KRXDRV_PAR_TRACE_TRIGGER {
    KRXDRV_PAR_TRACE_DATAPOINT parameter;
    uint8_t condition;
    uint8_t reserved[3];
    float threshold;
    float window;
};

enum KrxDrvTraceState : int16_t {
    KRXDRV_TRACE_STOPPED = 0,
    KRXDRV_TRACE_FINISHED = 1,  ///< The result module is in place.
    KRXDRV_TRACE_ABORTED = 2,
    KRXDRV_TRACE_ERROR = 3,
    KRXDRV_TRACE_RUNNING = 10,
};

/// `setup` while the drives are not sampling yet.
inline constexpr uint8_t KRXDRV_TRACE_SETTING_UP = 20;

/// Written by the driver, from its own context, for as long as the trace runs.
struct KRXDRV_PAR_TRACE_STATUS {
    volatile uint8_t setup;
    volatile uint8_t triggered;
    volatile KrxDrvTraceState state;
    volatile uint16_t error_par_id;
    volatile uint16_t error_number;
    volatile uint32_t error_info;
};

/// One trace. The record stays in place for as long as the trace runs.
struct KRXDRV_PAR_TRACE {
    float total_time;  ///< Seconds, as are the next two.
    float sample_time;
    float trigger_offset;
    uint16_t trigger_count;
    uint16_t data_point_count;
    const KRXDRV_PAR_TRACE_TRIGGER* triggers;
    const KRXDRV_PAR_TRACE_DATAPOINT* data_points;
    const char* module_name;  ///< The data module that is to take the result.
    KRXDRV_PAR_TRACE_STATUS status;
};

static_assert(sizeof(KRXDRV_HANDLE_QUERY) == 12 && sizeof(KRXDRV_VERSION) == 12);
static_assert(sizeof(KRXDRV_PAR_TRACE_DATAPOINT) == 8 && sizeof(KRXDRV_PAR_TRACE_TRIGGER) == 20);
static_assert(sizeof(KRXDRV_PAR_TRACE) == 40 && offsetof(KRXDRV_PAR_TRACE, status) == 28);
