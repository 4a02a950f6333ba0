// The application structure of a drive-module object, one per drive channel: the channel's own parameter trace and the
// hand-over of data transfers. Comments begin with the byte offset, as in nc_types.h.
#pragma once

#include "drive/include/nc_types.h"
#include "drive/include/requests.h"

namespace krx {

enum class NcTransferType : uint8_t {
    None = 0,
    BlockDownload = 1,
    TableDownload = 4,
    TableUpload = 5,
    BlockUploadToObject = 6,
    BlockUploadToBuffer = 7,
};

/// Steps of a cam download that runs beside the idle task.
enum class NcCamTransferState : uint8_t {
    Start = 0,
    SendFirst = 1,
    SendNext = 3,
    AwaitAnswer = 7,
    AwaitLastAnswer = 8,
    ReportError = 10,
    MarkFailed = 11,
    MarkDone = 12,
    Finish = 13,
};

/// One transfer of an axis. It is taken while `type` is not `None`.
struct NcTransferDescriptor {
    NcTransferType type;           ///< 0
    Reserved<3> reserved1;         ///< 1
    DrvParId block_par_id;         ///< 4 With `request`.
    DrvParId command_par_id;       ///< 6 Written with the index after a download; 0 for none.
    Reserved<1> reserved8;         ///< 8
    uint8_t cam_by_task;           ///< 9 The CAM-transfer side sends the segments, not the cyclic step.
    uint8_t cam_parallel;          ///< 10 A cam download that bypasses the idle task.
    NcCamTransferState cam_state;  ///< 11
    uint32_t cam_remaining;        ///< 12
    const uint8_t* cam_next;       ///< 16
    NcDataBlockRequest* request;   ///< 20 Describes the transfer, unless `record_object` is set.
    NcDataBlockRequest* sequence;  ///< 24 Learns when the parameter sequence that was started has ended.
    uint8_t sequence_busy;         ///< 28 No other sequence may be started until this one has ended or failed.
    uint8_t sequence_armed;        ///< 29 The drive has taken the start, and its end is watched for.
    uint8_t sequence_countdown;    ///< 30 Status words to pass over, as they may predate the start.
    uint8_t reserved_ids_allowed;  ///< 31 The IDs of the PLCopen library may be transferred.
    NcObj* record_object;          ///< 32 The `data_block` of this object's axis structure describes the transfer.
};
static_assert(kIsSharedRecord<NcTransferDescriptor, 36>);
static_assert(offsetof(NcTransferDescriptor, request) == 20 && offsetof(NcTransferDescriptor, record_object) == 32);

/// The library's handle on the upload of a single-drive trace.
struct NcTraceUploadRecord {
    uint8_t requested;                      ///< 0 Not 0 while data are wanted; the upload action enters the node.
    uint8_t busy;                           ///< 1 Held while the upload action fills the record.
    uint32_t total_length [[gnu::packed]];  ///< 2
    NcErrorNumber error;                    ///< 6
    uint16_t buffer_size;                   ///< 8 Of each of the two buffers.
};
static_assert(kIsSharedRecord<NcTraceUploadRecord, 10> && offsetof(NcTraceUploadRecord, error) == 6);

/// Opens a buffer of the upload; the data follow. The library empties it by clearing `state` and `status`.
struct NcTraceBuffer {
    enum class State : uint8_t { Empty = 0, Full = 1, Last = 2 };
    static constexpr uint8_t kFailed = 0x80;

    State state;      ///< 0
    uint8_t status;   ///< 1 0 or `kFailed`.
    uint16_t length;  ///< 2
};
static_assert(kIsSharedRecord<NcTraceBuffer, 4>);

/// The manager fills one buffer while the library empties the other.
struct NcTraceDoubleBuffer {
    uint32_t remaining;                     ///< 0 Bytes still to fetch from the drive.
    uint8_t current;                        ///< 4 The buffer being filled.
    Reserved<3> reserved5;                  ///< 5
    std::array<NcTraceBuffer*, 2> buffers;  ///< 8
};
static_assert(kIsSharedRecord<NcTraceDoubleBuffer, 16>);

/// A memory cell of the drive. With a type or an address of 0 the parameter ID counts in its place.
struct NcDriveAddress {
    uint8_t data_type;      ///< 0
    Reserved<3> reserved1;  ///< 1
    uint32_t address;       ///< 4
};

struct NcDriveTraceTrigger {
    DrvParId par_id;               ///< 120
    NcTriggerCondition condition;  ///< 122
    Reserved<1> reserved123;       ///< 123
    float threshold;               ///< 124
    float window;                  ///< 128
};

/// The trace that one drive channel records by itself. Times are in seconds.
struct NcDriveTrace {
    static constexpr std::size_t kChannels = 10;

    NcTraceStatus status;                             ///< 96
    Reserved<3> reserved97;                           ///< 97
    uint32_t max_data_length;                         ///< 100 Read from the drive during the start-up.
    NcTraceUploadRecord* upload;                      ///< 104 The library's to set.
    float recording_time;                             ///< 108
    float sampling_time;                              ///< 112
    float delay;                                      ///< 116 After the trigger.
    NcDriveTraceTrigger trigger;                      ///< 120
    std::array<DrvParId, kChannels> par_ids;          ///< 132 0 for an unused channel.
    NcDriveAddress trigger_address;                   ///< 152
    std::array<NcDriveAddress, kChannels> addresses;  ///< 160
};

struct NcModuleNetwork {
    uint8_t initialised;     ///< 92
    NetPhase phase;          ///< 93
    Reserved<2> reserved94;  ///< 94
};

/// What the dispatcher, the cyclic step and the idle task hand to each other.
struct NcModuleWork {
    // Bits of `requests`, changed under the lock of the global data.
    static constexpr uint16_t kTraceRecording = 0x0001;
    static constexpr uint16_t kTraceBufferReady = 0x0002;
    static constexpr uint16_t kTraceStartIssued = 0x0004;
    static constexpr uint16_t kAxisTransfer = 0x0100;
    static constexpr uint16_t kVirtualAxisTransfer = 0x0200;
    static constexpr uint16_t kSetupSave = 0x1000;

    uint16_t requests;                   ///< 336
    Reserved<2> reserved338;             ///< 338
    uint32_t poll_countdown;             ///< 340 Cycles until the trace status is read again.
    err_rec command_status;              ///< 344 Of the trace commands.
    err_rec transfer_status;             ///< 352 Of the high-priority command.
    NcTraceDoubleBuffer* trace_buffers;  ///< 360 The library's to set, before an upload.
    NcObj* command_object;               ///< 364 Gets the error of a trace command.
    NcObj* transfer_object;              ///< 368 Asked for the high-priority command, and gets its error.
    NcTransferDescriptor* transfer;      ///< 372
    NcMsgBlock text_snapshot;            ///< 376 The message block as it was when its text was asked for.
};

struct NcModuleStruct {
    static constexpr uint16_t kStatedSize = 336;  ///< What `header.size` says: up to `work`.

    NcStructHeader header;    ///< 0
    NcModuleNetwork network;  ///< 92
    NcDriveTrace trace;       ///< 96
    NcMsgBlock message;       ///< 240
    NcTestBlock test;         ///< 288
    NcModuleWork work;        ///< 336
};
static_assert(kIsSharedRecord<NcModuleStruct, 424>);
static_assert(offsetof(NcModuleStruct, trace) == 96 && offsetof(NcModuleStruct, trace.par_ids) == 132);
static_assert(offsetof(NcModuleStruct, message) == 240 && offsetof(NcModuleStruct, test) == 288);
static_assert(offsetof(NcModuleStruct, work) == NcModuleStruct::kStatedSize);
static_assert(offsetof(NcModuleStruct, work.transfer) == 372);

}  // namespace krx
