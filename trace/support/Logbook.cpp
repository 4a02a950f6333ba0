/*
 * Writes text and typed binary entries to the logbook "$diag", or to the default logbook while
 * that one is unavailable. Text is formatted by WriteText and typed arguments are encoded by
 * _MakeEvLogBlob, each into a buffer on the stack, and both paths end in WriteEntry. Entries that
 * reach "$diag" leave their record ids in a ring of 16, which GetLatestEventRecords reads
 * backwards. The handle, the ring and its counters are atomics shared by the tasks that log; no
 * lock is taken here.
 */
#include "trace/support/Logbook.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "trace/support/Text.h"

std::atomic<bool> EnableQuarvelLogbookCreation;

namespace {

constexpr const char* QuarvelLogbookName = "$diag";
constexpr const char* DefaultObjectName = "QvTrace";
constexpr uint32_t LogbookSize = 204800;
constexpr uint32_t LogbookKind = 3;
constexpr unsigned MaxEntryLength = 100;
constexpr uint32_t RememberedRecords = 16;

using EvLogBlob = std::array<char, MaxEntryLength + 1>;

// Written by every task that logs.
std::atomic<LogbookHandle> hQuarvelLogbook;
std::array<std::atomic<LogRecordId>, RememberedRecords> QuarvelEventRecordIdTable;
std::atomic<uint32_t> NextSlotOfQuarvelEventRecords;
std::atomic<uint16_t> CountOfQuarvelEventRecords;

void RememberRecord(LogRecordId record) {
    // The atomic increment gives concurrent writers different numbers. The counter may wrap, since
    // 2^32 is a multiple of 16 and the ring goes on without a jump.
    const uint32_t slot = NextSlotOfQuarvelEventRecords++;
    QuarvelEventRecordIdTable[slot % RememberedRecords] = record;
    const auto valid = static_cast<uint16_t>(std::min(slot + 1, RememberedRecords));
    if (CountOfQuarvelEventRecords < valid) CountOfQuarvelEventRecords = valid;
}

int WriteEntry(Status id, LogDataFormat format, const char* data, uint32_t length) {
    const LogbookHandle own = GetQuarvelEventLogbook();
    const LogbookHandle logbook = own != 0 ? own : eventLogIdToHandle(EVENTLOG_ID_DEFAULT);
    LogRecordId record = 0;
    const int status = eventLogWrite(logbook, id, 0, 0, format, length, data, DefaultObjectName, &record);
    // Ids from the default logbook are left out, so the ring refers to "$diag" alone.
    if (status == 0 && own != 0 && record != 0) RememberRecord(record);
    return status;
}

[[gnu::format(printf, 2, 0)]] int WriteText(Status id, const char* format, va_list arguments) {
    std::array<char, MaxEntryLength + 1> text{};
    // vsnprintf cuts the text at 100 characters and terminates it. A null or empty format leaves
    // the zeros of the buffer, and the entry gets length 0.
    if (!IsEmpty(format)) std::vsnprintf(text.data(), text.size(), format, arguments);
    const size_t length = std::strlen(text.data());
    return WriteEntry(id, LogDataFormat::Text, text.data(), length != 0 ? length + 1 : 0);
}

// The encoders return the bytes that they wrote; 0 when the argument does not fit.

/// A value shorter than `size` is filled up with zeros.
size_t EncodeTagged(std::span<char> room, unsigned tag, const void* value, size_t length, size_t size) {
    // The tag takes a byte too, so a size equal to the room is already too much: a value of 8
    // bytes needs 9.
    if (size >= room.size()) return 0;
    room[0] = static_cast<char>(tag);
    std::ranges::fill(room.subspan(1, size), '\0');
    std::memcpy(room.data() + 1, value, std::min(length, size));
    return 1 + size;
}

size_t EncodeText(std::span<char> room, const LogArgument& argument) {
    constexpr size_t Framing = 2;  // The tag and the terminator.
    if (room.size() < Framing) return 0;
    const auto* const text = static_cast<const char*>(argument.data);
    // A long text is cut, not refused: in 10 bytes of room, 8 characters remain beside the tag and
    // the terminator.
    const size_t bound = std::min<size_t>(argument.length, room.size() - Framing);
    const size_t length = std::find(text, text + bound, '\0') - text;
    return EncodeTagged(room, argument.kind, text, length, length + 1);
}

size_t EncodeInteger(std::span<char> room, const LogArgument& argument) {
    // Other lengths, 0 included, are stored as four bytes.
    const bool regular = std::has_single_bit(argument.length) && argument.length <= sizeof(uint64_t);
    const unsigned size = regular ? argument.length : sizeof(uint32_t);
    // The size goes into the tag as twice its binary logarithm: 1, 2, 4 and 8 bytes add 0, 2, 4
    // and 6, so a signed value of 4 bytes gets 64 + 4 = 68.
    return EncodeTagged(room, argument.kind | 2 * std::countr_zero(size), argument.data, argument.length, size);
}

size_t Encode(std::span<char> room, const LogArgument& argument) {
    constexpr unsigned SingleTag = 92;
    const void* const data = argument.data;
    // An inline argument may be null, because its pointer is the value itself.
    if (data == nullptr && argument.kind != LogArgument::InlineKind) return 0;
    switch (argument.kind) {
        case LogArgument::TextKind:
        case LogArgument::OtherTextKind: return EncodeText(room, argument);
        case LogArgument::SignedKind:
        case LogArgument::UnsignedKind: return EncodeInteger(room, argument);
        case LogArgument::ByteKind:
        case LogArgument::OtherByteKind: return EncodeTagged(room, argument.kind, data, 1, 1);
        case LogArgument::FloatKind:
            return argument.length == sizeof(float)
                       ? EncodeTagged(room, SingleTag, data, sizeof(float), sizeof(float))
                       : EncodeTagged(room, argument.kind, data, sizeof(double), sizeof(double));
        case LogArgument::BoolKind:
            // The value is in the tag, 96 for false and 97 for true, and no bytes follow.
            return EncodeTagged(room, argument.kind + (*static_cast<const uint8_t*>(data) != 0 ? 1 : 0), data, 0, 0);
        case LogArgument::InlineKind: return EncodeTagged(room, argument.kind, &data, sizeof data, sizeof data);
    }
    return 0;
}

}  // namespace

// Arguments left over when the capacity is reached count neither as used nor as errors. One that
// does not fit costs a single zero byte and counts as both, and a shorter one behind it may still
// be encoded.
unsigned _MakeEvLogBlob(char* dst, unsigned capacity, unsigned count, const LogArgument* args, unsigned* errors,
                        unsigned* used) {
    unsigned length = 0;
    for (unsigned index = 0; args != nullptr && index < count && length < capacity; ++index) {
        size_t size = Encode({dst + length, capacity - length}, args[index]);
        if (size == 0) {
            dst[length] = '\0';  // Keeps the later arguments in their places.
            size = 1;
            if (errors != nullptr) ++*errors;
        }
        length += size;
        if (used != nullptr) ++*used;
    }
    dst[length] = '\0';
    return length;
}

LogbookHandle GetQuarvelEventLogbook() {
    LogbookHandle handle = hQuarvelLogbook;
    if (handle != 0) return handle;
    handle = eventLogHandleGet(QuarvelLogbookName);
    if (handle == 0) {
        if (!EnableQuarvelLogbookCreation) return 0;
        if (eventLogCreate(QuarvelLogbookName, LogbookSize, LogbookKind, &handle) != 0) return 0;
    }
    // Only a valid handle is kept. After a failure the next entry tries again, so setting
    // EnableQuarvelLogbookCreation later still takes effect.
    hQuarvelLogbook = handle;
    return handle;
}

int LogTraceIssue(Status id, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int status = WriteText(id, format, arguments);
    va_end(arguments);
    return status;
}

int LogTraceEvent(Status id, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int status = WriteText(id, format, arguments);
    va_end(arguments);
    return status;
}

int LogTraceDebug(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int status = WriteText(TRC_EV_DEBUG, format, arguments);
    va_end(arguments);
    return status;
}

int LogTraceIssue(Status id, unsigned count, const LogArgument* arguments) {
    EvLogBlob blob{};
    const unsigned length = _MakeEvLogBlob(blob.data(), MaxEntryLength, count, arguments, nullptr, nullptr);
    return WriteEntry(id, LogDataFormat::Binary, blob.data(), length);
}

int LogTraceComponentVersionInfo() {
    // The temporaries that these arguments point to live until the call has returned.
    return LogTraceIssue(TRC_I_VERSION, {LogArgument::Signed(5), LogArgument::Signed(22), LogArgument::Signed(5552),
                                         LogArgument::Signed(1552)});
}

std::span<LogRecordId> GetLatestEventRecords(std::span<LogRecordId> records) {
    records = records.first(std::min<size_t>(records.size(), CountOfQuarvelEventRecords));
    uint32_t slot = NextSlotOfQuarvelEventRecords;
    // The counter is one past the newest entry, so it is decremented first: from 18, the slots
    // read are 1, 0, 15, 14 and so on.
    for (LogRecordId& record : records) record = QuarvelEventRecordIdTable[--slot % RememberedRecords];
    return records;
}
