// The function blocks of the trace recorder. Compiles as C too.
//
// An instance starts zeroed and is called once in every cycle. A rising edge of Execute starts one job; Busy shows
// while it runs, then Done or Error with StatusID until Execute falls. Inputs stay unchanged while the block is busy.
// BOOL inputs are bytes, of which any value but 0 is TRUE.
#pragma once

#include <assert.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "trace/include/QvTraceTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { QVTRACE_NAME_SIZE = 768, QVTRACE_PATH_SIZE = 129, QVTRACE_ELEMENT_SIZE = 36, QVTRACE_VALUES_PER_CALL = 10 };

/// The library's own part of every instance.
typedef struct QvTraceExec1InternalType {
    uint16_t JobIdent;
    uint16_t State;
    QvTraceStatus Status;
} QvTraceExec1InternalType;

/// Makes an empty trace object and holds it, with Busy and Done set, for as long as Execute stays TRUE.
typedef struct QvTraceConfigCreateType {
    QvTraceStatus StatusID;
    uint32_t Ident;  ///< Out: names the object for the other blocks.
    QvTraceExec1InternalType Internal;
    void* Held;  ///< The library's own.
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigCreateType;

/// The same for a trace object with a stored configuration.
typedef struct QvTraceConfigLoadType {
    char Name[QVTRACE_ELEMENT_SIZE];  ///< Of an element under "voskQuarvel/TraceCfg".
    QvTraceStatus StatusID;
    uint32_t Ident;  ///< Out.
    QvTraceExec1InternalType Internal;
    void* Held;  ///< The library's own.
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigLoadType;

/// Answers in the cycle of the rising edge.
typedef struct QvTraceConfigSetTimingType {
    uint32_t Ident;
    float TotalRecordingTime;  ///< Seconds.
    float TriggerOffsetTime;   ///< Seconds from the trigger to the first record; negative for history.
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigSetTimingType;

/// Answers in the cycle of the rising edge.
typedef struct QvTraceConfigOptionalParameterType {
    uint32_t Ident;
    QvTraceConfigParamEnum Parameter;
    float Value;
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigOptionalParameterType;

typedef struct QvTraceConfigAddDataPointType {
    uint32_t Ident;
    char DataPointName[QVTRACE_NAME_SIZE];
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigAddDataPointType;

/// The first start trigger to fire starts the recording. Its data point need not be recorded.
typedef struct QvTraceConfigAddStartTriggerType {
    uint32_t Ident;
    char DataPointName[QVTRACE_NAME_SIZE];
    QvTraceTriggerConditionEnum Condition;
    float Threshold;
    float Window;
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigAddStartTriggerType;

/// The same with LREAL values.
typedef struct QvTraceConfigAddStartTriggerExtType {
    uint32_t Ident;
    char DataPointName[QVTRACE_NAME_SIZE];
    QvTraceTriggerConditionEnum Condition;
    double Threshold;
    double Window;
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceConfigAddStartTriggerExtType;

/// Activates the trace object, then holds it and shows its state for as long as Enable stays TRUE.
typedef struct QvTraceRecorderType {
    uint32_t Ident;
    QvTraceStatus StatusID;
    uint32_t DataIdent;  ///< Out: the object that is held.
    QvTraceRecorderStateEnum State;
    QvTraceExec1InternalType Internal;
    void* Held;  ///< The library's own.
    uint8_t Enable;
    uint8_t ForceStart;  ///< Stands in for the start trigger.
    uint8_t ForceStop;   ///< Ends a triggered recording early.
    bool Active, Busy, Error;
    bool Configuring, WaitingForTrigger, WaitingForStop, ProcessingData, DataAvailable;
} QvTraceRecorderType;

typedef struct QvTraceRecordValueType {
    char Name[QVTRACE_NAME_SIZE];
    uint16_t DataType;   ///< An IEC type code.
    const void* pValue;  ///< Null in an unused entry. Valid until the object is activated again or let go.
} QvTraceRecordValueType;

/// Each rising edge gives, in the same cycle, the next record or the next ten values of a longer one.
typedef struct QvTraceDataReadRecordsType {
    uint32_t Ident;
    QvTraceStatus StatusID;
    double RelativeTime;  ///< Seconds since the trigger.
    uint32_t SiosTimeUsec;
    uint32_t EpochSeconds;
    uint32_t EpochNanoseconds;
    QvTraceRecordValueType Values[QVTRACE_VALUES_PER_CALL];
    QvTraceExec1InternalType Internal;
    uint32_t Cursor;  ///< The library's own.
    uint8_t Execute;
    uint8_t Restart;  ///< Begin again with the first record.
    bool Done, Busy, Error, EndOfData;
} QvTraceDataReadRecordsType;

/// Writes FileName.csv, an index, and FileName_001.csv and so on, one for each source of samples.
typedef struct QvTraceDataSaveCsvType {
    uint32_t Ident;
    char DeviceName[QVTRACE_PATH_SIZE];
    char FileName[QVTRACE_PATH_SIZE];
    char ColumnSeparator[2];  ///< A tab or one of "| ,:;"; anything else means a comma.
    char DecimalMark[2];      ///< A point or a comma.
    QvTraceStatus StatusID;
    QvTraceExec1InternalType Internal;
    uint8_t Execute;
    bool Done, Busy, Error;
} QvTraceDataSaveCsvType;

void QvTraceConfigCreate(QvTraceConfigCreateType* instance);
void QvTraceConfigLoad(QvTraceConfigLoadType* instance);
void QvTraceConfigSetTiming(QvTraceConfigSetTimingType* instance);
void QvTraceConfigOptionalParameter(QvTraceConfigOptionalParameterType* instance);
void QvTraceConfigAddDataPoint(QvTraceConfigAddDataPointType* instance);
void QvTraceConfigAddStartTrigger(QvTraceConfigAddStartTriggerType* instance);
void QvTraceConfigAddStartTriggerExt(QvTraceConfigAddStartTriggerExtType* instance);
void QvTraceRecorder(QvTraceRecorderType* instance);
void QvTraceDataReadRecords(QvTraceDataReadRecordsType* instance);
void QvTraceDataSaveCsv(QvTraceDataSaveCsvType* instance);

// The PLC side lays the instances out by itself, in the same way on every processor.
#define QVTRACE_PIN(type, member, offset) static_assert(offsetof(type, member) == (offset), #type "." #member)
QVTRACE_PIN(QvTraceExec1InternalType, Status, 4);
QVTRACE_PIN(QvTraceConfigCreateType, Held, 16);
QVTRACE_PIN(QvTraceConfigCreateType, Error, 23);
QVTRACE_PIN(QvTraceConfigLoadType, Ident, 40);
QVTRACE_PIN(QvTraceConfigLoadType, Error, 59);
QVTRACE_PIN(QvTraceConfigSetTimingType, StatusID, 12);
QVTRACE_PIN(QvTraceConfigSetTimingType, Error, 27);
QVTRACE_PIN(QvTraceConfigOptionalParameterType, StatusID, 12);
QVTRACE_PIN(QvTraceConfigOptionalParameterType, Error, 27);
QVTRACE_PIN(QvTraceConfigAddDataPointType, StatusID, 772);
QVTRACE_PIN(QvTraceConfigAddDataPointType, Error, 787);
QVTRACE_PIN(QvTraceConfigAddStartTriggerType, Threshold, 776);
QVTRACE_PIN(QvTraceConfigAddStartTriggerType, Error, 799);
QVTRACE_PIN(QvTraceConfigAddStartTriggerExtType, Threshold, 776);
QVTRACE_PIN(QvTraceConfigAddStartTriggerExtType, StatusID, 792);
QVTRACE_PIN(QvTraceConfigAddStartTriggerExtType, Error, 807);
QVTRACE_PIN(QvTraceRecorderType, Enable, 28);
QVTRACE_PIN(QvTraceRecorderType, DataAvailable, 38);
QVTRACE_PIN(QvTraceRecordValueType, pValue, 772);
QVTRACE_PIN(QvTraceDataReadRecordsType, RelativeTime, 8);
QVTRACE_PIN(QvTraceDataReadRecordsType, Values, 28);
QVTRACE_PIN(QvTraceDataReadRecordsType, Internal, 7788);
QVTRACE_PIN(QvTraceDataReadRecordsType, EndOfData, 7805);
QVTRACE_PIN(QvTraceDataSaveCsvType, ColumnSeparator, 262);
QVTRACE_PIN(QvTraceDataSaveCsvType, StatusID, 268);
QVTRACE_PIN(QvTraceDataSaveCsvType, Error, 283);
#undef QVTRACE_PIN

#ifdef __cplusplus
}
#endif
