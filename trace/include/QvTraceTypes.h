// Statuses and enumerations of the trace recorder. Compiles as C too.
#pragma once

#include <stdint.h>

// In C++ the enumerations hold any 32-bit value, since a PLC program can pass any.
#ifdef __cplusplus
#define QVTRACE_ENUM(name) enum name : int32_t
#define QVTRACE_STATUS_ENUM(name) enum [[nodiscard]] name : int32_t
#else
#define QVTRACE_ENUM(name) enum name
#define QVTRACE_STATUS_ENUM(name) enum name
#endif

/// Bits 31-30 are the severity (success, information, refusal, error), 27-16 the facility and 15-0 the code.
/// A negative status is a failure, except for TRC_PENDING. A status is also the event id of its logbook entry.
QVTRACE_STATUS_ENUM(QvTraceStatus){
    TRC_OK = 0,
    TRC_PENDING = (int32_t)0x9000FFFF,  ///< Still running or busy: call again, or poll.
    TRC_EV_DEBUG = 0x01600000,

    TRC_I_SUCCEEDED = 0x41600000,
    TRC_I_DP_ADDED = 0x41600001,
    TRC_I_DP_LISTED = 0x41600002,
    TRC_I_DP_REMOVED = 0x41600003,
    TRC_I_TRIGGER_SET = 0x41600004,
    TRC_I_TRIGGER_LISTED = 0x41600005,
    TRC_I_TRIGGER_REMOVED = 0x41600006,
    TRC_I_VERSION = 0x41600007,
    TRC_I_SAMPLE_TIME_ADJUSTED = 0x41600008,
    TRC_I_ALREADY_DONE = 0x41600014,

    TRC_E_ZERO_LENGTH = (int32_t)0x80000003,
    TRC_E_NULL_DATA = (int32_t)0x80000005,
    TRC_E_NOT_OPEN = (int32_t)0x80000006,
    TRC_E_FUB_STATE = (int32_t)0x80000008,    ///< A block's instance memory was not zeroed, or was overwritten.
    TRC_E_WRONG_STATE = (int32_t)0x8000000F,  ///< No background task, or a file in the wrong state.

    TRC_E_INVALID_ARG = (int32_t)0x81600002,
    TRC_E_IN_USE = (int32_t)0x81600004,
    TRC_E_INVALID_IDENT = (int32_t)0x81600005,
    TRC_E_INVALID_STATE = (int32_t)0x81600010,
    TRC_E_UNKNOWN_PREFIX = (int32_t)0x81600011,
    TRC_E_INVALID_NAME = (int32_t)0x81600012,  ///< Malformed, or no such variable.
    TRC_E_NO_DRIVER = (int32_t)0x81600013,
    TRC_E_TYPE_UNSUPPORTED = (int32_t)0x81600015,
    TRC_E_NOTHING_TO_RECORD = (int32_t)0x81600016,
    TRC_E_NOT_FOUND = (int32_t)0x81600017,
    TRC_E_NO_DATA = (int32_t)0x81600018,  ///< Also an unknown parameter id.
    TRC_E_NO_MORE_RECORDS = (int32_t)0x81600019,
    TRC_E_FILE_IO = (int32_t)0x8160001A,  ///< The logbook has the details.
    TRC_E_TOO_MANY_DP = (int32_t)0x8160001E,
    TRC_E_NO_DP = (int32_t)0x8160001F,
    TRC_E_INVALID_DP_ARG = (int32_t)0x81600020,
    TRC_E_TOO_MANY_TRIGGERS = (int32_t)0x81600021,
    TRC_E_NO_TRIGGER = (int32_t)0x81600022,
    TRC_E_INVALID_TRIGGER_DP = (int32_t)0x81600023,
    TRC_E_INVALID_CONDITION = (int32_t)0x81600024,
    TRC_W_SAMPLE_TIME_RAISED = (int32_t)0x81600025,
    TRC_E_BAD_ARGS = (int32_t)0x816000CB,
    TRC_E_NULL_ARG = (int32_t)0x816000CD,
    TRC_E_NOT_SUPPORTED = (int32_t)0x816000D0,
    TRC_E_UNKNOWN_MEMBER = (int32_t)0x816000FB,
    TRC_E_READ_ONLY = (int32_t)0x816000FC,
    TRC_E_UNKNOWN_METHOD = (int32_t)0x816000FF,
    TRC_E_NO_MORE_VALUES = (int32_t)0x81600102,

    TRC_E_DRIVE_BASE = (int32_t)0xC0610000,  ///< Plus the drive's error number.
    TRC_E_NO_MEMORY = (int32_t)0xC1600001,
    TRC_E_UNEXPECTED = (int32_t)0xC1600003,
    TRC_E_INVALID_INSTANCE = (int32_t)0xC16000C9,
    TRC_E_VALUE_ALLOC = (int32_t)0xC16000CA,
    TRC_E_OS = (int32_t)0xD0000000,  ///< Plus the low 16 bits of the platform's status.
};

/// A recording passes through the states in rising order, or ends in one of the last three.
QVTRACE_ENUM(QvTraceRecorderStateEnum){
    DISABLED = 1,        NOT_CONFIGURED = 2,      READY_TO_APPLY = 3,   CONFIG_PROCESSING = 10,
    CONFIG_APPLIED = 11, WAIT_START_TRIGGER = 20, WAIT_STOP_EVENT = 21, PROCESS_DATA = 22,
    DATA_AVAILABLE = 23, CONFIGURE_FAILED = 80,   RECORD_ABORTED = 81,  RECORD_FAILURE = 82,
};

/// The window reaches from threshold - window to threshold + window, both included. Each level condition is followed
/// by its edge condition, which fires only after the level condition has been seen false.
QVTRACE_ENUM(QvTraceTriggerConditionEnum){
    IN_WINDOW = 20,         ENTER_WINDOW = 24, OUT_OF_WINDOW = 30, LEAVE_WINDOW = 34,
    ABOVE_THRESHOLD = 40,  ///< Above the window.
    GOES_ABOVE_WINDOW = 44,
    BELOW_THRESHOLD = 50,  ///< Below the window.
    GOES_BELOW_WINDOW = 54,
};

/// Times are seconds.
QVTRACE_ENUM(QvTraceConfigParamEnum){
    PARAM_PV_TASK_CLASS = 1,         ///< 1 to 8; 1 by default.
    PARAM_TOTAL_RECORDING_TIME = 2,  ///< From 0.001 to below 1,000,000.
    PARAM_TRIGGER_OFFSET_TIME = 3,   ///< Negative: history before the trigger, at most the total time.
    PARAM_PV_SAMPLE_TIME = 5,        ///< 0.00005 to 100,000, or 0 for every cycle.
    PARAM_DRIVE_BUFFER_FACTOR = 10,  ///< 1 to 65536; 32 by default.
    PARAM_DRIVE_SAMPLE_TIME = 11,    ///< 0.00005 to 100,000, or 0 for the shortest that fits the drive's buffer.
};

QVTRACE_ENUM(QvTraceTaskClassEnum){
    TrcCyclic_1 = 1, TrcCyclic_2, TrcCyclic_3, TrcCyclic_4, TrcCyclic_5, TrcCyclic_6, TrcCyclic_7, TrcCyclic_8,
};

/// What QvTraceConfigLoad does about a member of a stored configuration that cannot be applied.
QVTRACE_ENUM(QvTraceErrorReactionEnum){
    TrcarCONTINUE = 10,
    TrcarSTOP = 20,
};

#ifndef __cplusplus
typedef enum QvTraceStatus QvTraceStatus;
typedef enum QvTraceRecorderStateEnum QvTraceRecorderStateEnum;
typedef enum QvTraceTriggerConditionEnum QvTraceTriggerConditionEnum;
typedef enum QvTraceConfigParamEnum QvTraceConfigParamEnum;
typedef enum QvTraceTaskClassEnum QvTraceTaskClassEnum;
typedef enum QvTraceErrorReactionEnum QvTraceErrorReactionEnum;
#endif

#undef QVTRACE_ENUM
#undef QVTRACE_STATUS_ENUM
