// The application structure of a trace object, which records parameters of many axes with one trigger.
// Comments begin with the byte offset, as in nc_types.h.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

struct NcTraceTrigger {
    NcStructHeader* handle;        ///< 112 Of an axis or virtual axis; null for no trigger.
    DrvParId par_id;               ///< 116
    NcTriggerCondition condition;  ///< 118
    Reserved<1> reserved119;       ///< 119
    float threshold;               ///< 120
    float window;                  ///< 124
};

/// One parameter to record; unused while its handle or its ID is 0.
struct NcTraceDataPoint {
    NcStructHeader* handle;  ///< 0
    DrvParId par_id;         ///< 4
    Reserved<2> reserved6;   ///< 6
};

/// What to record. Loading a configuration replaces all of it, the status too. Times are in seconds.
struct NcTraceConfig {
    static constexpr std::size_t kDataPoints = 100;

    NcTraceStatus status;                                   ///< 92 The highest that a drive reports.
    Reserved<3> reserved93;                                 ///< 93
    float recording_time;                                   ///< 96
    float sampling_time;                                    ///< 100
    float delay;                                            ///< 104 Relative to the trigger.
    float network_trigger_delay;                            ///< 108
    NcTraceTrigger trigger;                                 ///< 112
    std::array<NcTraceDataPoint, kDataPoints> data_points;  ///< 128
};

/// A drive channel that takes part in the recording.
struct NcTraceChannel {
    NcObj* module;             ///< 0 Its drive-module object.
    uint8_t first_data_point;  ///< 4 Index into the configuration.
    uint8_t data_point_count;  ///< 5
    Reserved<2> reserved6;     ///< 6
    uint32_t data_length;      ///< 8 Of its upload.
};

/// What the cyclic step is to do with the start and trigger bits of the channels' frames.
enum class NcTraceNetworkCommand : uint8_t { None = 0, ResetBits = 1, SetStartBits = 2, SetTriggerBits = 3 };

/// The recording in progress, shared by the idle task and the cyclic step.
struct NcTraceWork {
    static constexpr uint8_t kRecording = 0x01;
    static constexpr uint8_t kStopNeeded = 0x02;

    NcTraceNetworkCommand network_command;                            ///< 1100
    uint8_t flags;                                                    ///< 1101
    uint8_t started_count;                                            ///< 1102 Channels started before a failure.
    uint8_t channel_count;                                            ///< 1103 Without the trigger's.
    NcTraceChannel trigger_channel;                                   ///< 1104
    std::array<NcTraceChannel, NcTraceConfig::kDataPoints> channels;  ///< 1116
    err_rec status;                                                   ///< 2316 Of the trace commands.
    Reserved<8> reserved2324;                                         ///< 2324
    uint32_t poll_countdown;                                          ///< 2332 Cycles until the next status poll.
    uint32_t poll_period;                                             ///< 2336
    NcObj* command_object;                                            ///< 2340 Gets the error of a command.
};

/// What one upload leaves for the next. The idle task's alone.
struct NcTraceUpload {
    Reserved<20> reserved2344;  ///< 2344
    uint8_t* staging;           ///< 2364 Gathers small pieces into large file writes.
    uint32_t staging_size;      ///< 2368
    Reserved<16> reserved2372;  ///< 2372
};

struct NcTraceStruct {
    static constexpr uint16_t kStatedSize = 1100;  ///< What `header.size` says: up to `work`.

    NcStructHeader header;     ///< 0
    NcTraceConfig config;      ///< 92
    NcDataObject data_object;  ///< 928 For the recorded data and for configurations.
    NcMsgBlock message;        ///< 1004
    NcTestBlock test;          ///< 1052
    NcTraceWork work;          ///< 1100
    NcTraceUpload upload;      ///< 2344
    NcMsgBlock text_snapshot;  ///< 2388 The message block as it was when its text was asked for.
};
static_assert(kIsSharedRecord<NcTraceStruct, 2436>);
static_assert(offsetof(NcTraceStruct, config.data_points) == 128 && offsetof(NcTraceStruct, data_object) == 928);
static_assert(offsetof(NcTraceStruct, test.action_request) == 1054);
static_assert(offsetof(NcTraceStruct, work) == NcTraceStruct::kStatedSize);
static_assert(offsetof(NcTraceStruct, work.status) == 2316 && offsetof(NcTraceStruct, upload) == 2344);

}  // namespace krx
