// Records that a motion library hands to the manager by address, most of them through `NcServiceRecord::data`.
// A record must stay in place until it reports its end. Comments begin with the byte offset in the record.
#pragma once

#include "drive/include/nc_types.h"

namespace krx {

/// How the records of a parameter list or sequence carry their values.
enum class NcRecordFormat : uint8_t {
    Address = 0,        ///< `NcParAddressRecord`
    ShortText = 1,      ///< `NcParShortTextRecord`
    Value = 2,          ///< `NcParValueRecord`
    LongText = 3,       ///< `NcParLongTextRecord`
    WideValue = 254,    ///< `NcParWideRecord`; lists only.
    CopiedValue = 255,  ///< `NcParWideRecord` whose value is copied once it is written; lists only.
};

struct NcParAddressRecord {
    DrvParId par_id;        ///< 0
    Reserved<2> reserved2;  ///< 2
    void* variable;         ///< 4
};

struct NcParShortTextRecord {
    DrvParId par_id;            ///< 0
    std::array<char, 10> text;  ///< 2 With its NUL.
};

struct NcParValueRecord {
    DrvParId par_id;               ///< 0
    Reserved<2> reserved2;         ///< 2
    std::array<uint8_t, 8> value;  ///< 4
};

struct NcParLongTextRecord {
    DrvParId par_id;            ///< 0
    std::array<char, 14> text;  ///< 2 With its NUL.
};

struct NcParWideRecord {
    DrvParId par_id;               ///< 0
    Reserved<2> reserved2;         ///< 2
    std::array<uint8_t, 8> value;  ///< 4
    void* copy_to;                 ///< 12
    uint8_t copy_length;           ///< 16
    Reserved<3> reserved17;        ///< 17
};
static_assert(kIsSharedRecord<NcParAddressRecord, 8> && kIsSharedRecord<NcParShortTextRecord, 12> &&
              kIsSharedRecord<NcParValueRecord, 12> && kIsSharedRecord<NcParLongTextRecord, 16> &&
              kIsSharedRecord<NcParWideRecord, 20>);

/// The size of one record; 0 for a format that does not exist.
constexpr uint32_t record_size(NcRecordFormat format) {
    switch (format) {
        case NcRecordFormat::Address: return sizeof(NcParAddressRecord);
        case NcRecordFormat::ShortText: return sizeof(NcParShortTextRecord);
        case NcRecordFormat::Value: return sizeof(NcParValueRecord);
        case NcRecordFormat::LongText: return sizeof(NcParLongTextRecord);
        case NcRecordFormat::WideValue:
        case NcRecordFormat::CopiedValue: return sizeof(NcParWideRecord);
    }
    return 0;
}

/// Parameters to write or read one by one (`NcSubject::ParList`).
struct NcParListRequest {
    static constexpr uint16_t kMovement = 0x4000;  ///< The list starts a movement; a halt aborts it.
    static constexpr uint16_t kTail = 0x8000;      ///< The last `repeat_count` records each wait for their answer.

    uint32_t transferred;     ///< 0 Records, counted when the list ends.
    uint8_t done;             ///< 4 Without error.
    Reserved<1> reserved5;    ///< 5
    uint8_t error;            ///< 6
    uint8_t aborted;          ///< 7 By a halt.
    Reserved<4> reserved8;    ///< 8
    uint32_t length;          ///< 12 In bytes.
    void* records;            ///< 16
    Reserved<12> reserved20;  ///< 20
    uint16_t repeat_count;    ///< 32
    uint16_t flags;           ///< 34
    NcRecordFormat format;    ///< 36
    Reserved<3> reserved37;   ///< 37
};
static_assert(kIsSharedRecord<NcParListRequest, 40> && offsetof(NcParListRequest, repeat_count) == 32);

/// A cam, a parameter sequence or a parameter table to transfer, or a sequence to start.
struct NcDataBlockRequest {
    static constexpr uint16_t kNoIndex = 0x0001;

    uint32_t transferred;              ///< 0 Bytes sent to the drive; parameters for a table.
    uint8_t sequence_ended;            ///< 4 The drive has worked through the sequence.
    uint8_t done;                      ///< 5 The transfer.
    uint8_t error;                     ///< 6
    Reserved<1> reserved7;             ///< 7
    uint32_t spare;                    ///< 8 Cleared when a transfer starts.
    uint32_t length;                   ///< 12 In bytes.
    const void* data;                  ///< 16
    std::array<char, 12> module_name;  ///< 20 A data module in place of `data`.
    uint16_t index;                    ///< 32 Number of the cam or sequence, from 1.
    uint16_t flags;                    ///< 34
    uint16_t format;                   ///< 36 Of a sequence: `NcRecordFormat` up to `LongText`.
    Reserved<2> reserved38;            ///< 38
};
static_assert(kIsSharedRecord<NcDataBlockRequest, 40> && offsetof(NcDataBlockRequest, index) == 32);

/// Has an NC data module made of the application's data.
struct NcDataModuleRequest {
    uint32_t ident;             ///< 0
    uint8_t done;               ///< 4
    uint8_t error;              ///< 5
    Reserved<2> reserved6;      ///< 6
    err_rec status;             ///< 8
    std::array<char, 32> name;  ///< 16
    uint16_t module_type;       ///< 48 An `NcDatModType`.
    Reserved<2> reserved50;     ///< 50
    uint16_t flags;             ///< 52 The high byte goes into the module's information record.
    uint16_t version;           ///< 54
    uint32_t length;            ///< 56
    const void* data;           ///< 60
};
static_assert(kIsSharedRecord<NcDataModuleRequest, 64> && offsetof(NcDataModuleRequest, module_type) == 48);

/// Has an axis send a parameter in every cycle, or receive one that another axis sends.
struct NcCouplingRequest {
    static constexpr uint8_t kNoOption = 255;

    uint8_t done;             ///< 0
    uint8_t error;            ///< 1
    DrvParId receive_par_id;  ///< 2 Result: where the receiving drive keeps the value.
    NcStructHeader* sender;   ///< 4
    DrvParId send_par_id;     ///< 8
    uint8_t send_channel;     ///< 10 1 to 3.
    uint8_t receive_channel;  ///< 11 1 to 5.
    uint8_t option;           ///< 12
    Reserved<19> reserved13;  ///< 13
};
static_assert(kIsSharedRecord<NcCouplingRequest, 32> && offsetof(NcCouplingRequest, option) == 12);

/// Asks for a data point in the frame that the controller broadcasts to all drives of a network.
struct NcBroadcastRequest {
    uint8_t done;            ///< 0
    uint8_t error;           ///< 1
    Reserved<1> reserved2;   ///< 2
    uint8_t node;            ///< 3 Of the managing node.
    void* data_point;        ///< 4 Null to have one allocated.
    uint16_t bit_offset;     ///< 8
    uint8_t record_code;     ///< 10
    Reserved<1> reserved11;  ///< 11
    uint8_t task_class;      ///< 12 0 for the caller's.
    Reserved<1> reserved13;  ///< 13
    uint16_t area_offset;    ///< 14 Of the broadcast area in the frame, in bytes.
    uint16_t area_length;    ///< 16
    Reserved<2> reserved18;  ///< 18
    uint32_t cycle_time;     ///< 20 Of the network, in microseconds.
};
static_assert(kIsSharedRecord<NcBroadcastRequest, 24> && offsetof(NcBroadcastRequest, task_class) == 12);

/// A function of the motion library that the manager calls in every cycle of a task class.
struct TcHookRec {
    using Function = void (*)(uint8_t task_class, void* argument, TcHookRec* hook);

    Function function;  ///< 0
    void* argument;     ///< 4
};

/// Has a hook installed (`NcAction::InstallHook`).
struct NcHookRequest {
    static constexpr uint16_t kInstalled = 0;
    static constexpr uint16_t kFailed = 1;
    static constexpr uint16_t kPending = 0xFFFF;

    uint16_t result;        ///< 0
    uint8_t task_class;     ///< 2 1 to 8.
    Reserved<1> reserved3;  ///< 3
    TcHookRec hook;         ///< 4
};
static_assert(kIsSharedRecord<NcHookRequest, 12>);

/// Asks for the caller's task class (`NcAction::CallerTaskClass`).
struct NcTaskClassRequest {
    uint8_t task_class;  ///< 0
};

/// Asks for type and length of a drive parameter (`NcSubject::Parameter`).
struct NcParInfoRequest {
    DrvParId par_id;        ///< 0
    Reserved<2> reserved2;  ///< 2
    NcParInfo info;         ///< 4
};
static_assert(kIsSharedRecord<NcParInfoRequest, 8>);

}  // namespace krx
