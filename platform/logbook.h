// The controller's event logbooks. Every function may be called from any task; a result of 0 is success.
#pragma once

#include <cstdint>

using LogbookHandle = uint32_t;  ///< 0 is no logbook.
using LogRecordId = uint32_t;    ///< Counts up from 1 within a logbook and skips 0 when it wraps.

/// The logbooks that every controller numbers, for eventLogIdToHandle.
inline constexpr uint32_t EVENTLOG_ID_DEFAULT = 0;
inline constexpr uint32_t EVENTLOG_ID_SAFETY = 3;

/// eventLogRead found the entry and filled the record, but has a remark about it.
inline constexpr int kLogReadWithRemark = 31258;

enum class LogDataFormat : uint32_t { None = 0, Text = 1, Binary = 2 };

enum class LogSeverity : uint32_t { Success = 0, Information = 1, Warning = 2, Error = 3, Debug = 4 };

struct LogEntryInfo {
    int32_t event_id;
    uint32_t code;         ///< The number of an entry written through the older interface, else 0.
    LogSeverity severity;  ///< For an entry with an event id: the id's top two bits.
    uint32_t seconds;      ///< Since 1970, UTC.
    uint32_t nanoseconds;
    LogDataFormat data_format;
    uint32_t data_length;
};

/// What YtLogRead puts in front of an entry's data.
struct YtLogEntryHeader {
    uint8_t reserved0[16];
    uint32_t origin_offset;  ///< From the start of the data to the text that names the entry's origin.
    uint8_t reserved1[20];
    uint32_t event_id;
    uint8_t reserved2[44];
};
static_assert(sizeof(YtLogEntryHeader) == 88);

extern "C" {

/// Both give 0 when there is no such logbook.
LogbookHandle eventLogHandleGet(const char* name);
LogbookHandle eventLogIdToHandle(uint32_t id);

int eventLogCreate(const char* name, uint32_t size, uint32_t kind, LogbookHandle* handle);

/// `source` names the writer. `record` may be null.
int eventLogWrite(LogbookHandle logbook, int32_t event_id, uint32_t reserved0, uint32_t reserved1, LogDataFormat format,
                  uint32_t length, const void* data, const char* source, LogRecordId* record);

/// The newest entry; 0 in an empty logbook.
int eventLogCurrentRecordIdGet(LogbookHandle logbook, LogRecordId* record);
int eventLogNextRecordIdGet(LogbookHandle logbook, LogRecordId record, LogRecordId* next);
int eventLogRead(LogbookHandle logbook, LogRecordId record, LogEntryInfo* info);
/// Copies at most `size` bytes of the entry's data and tells in `length` how many.
int eventLogBinaryDataRead(LogbookHandle logbook, LogRecordId record, uint32_t size, void* buffer, uint32_t* length);

// The interface of older operating systems.

int YtLogGetInfo(const char* name, LogRecordId* current, LogbookHandle* handle);
/// Copies a YtLogEntryHeader and, with `with_data` set, the entry's data behind it; at most `size` bytes in all.
int YtLogRead(LogbookHandle logbook, LogRecordId record, void* buffer, uint32_t size, uint32_t with_data);
int YtLogWrite(LogbookHandle logbook, uint32_t code, LogSeverity severity, const void* data, uint32_t length);
}
