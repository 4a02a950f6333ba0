// Reporting to the logbook "$diag". For any context; an entry that cannot be written changes no result.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "platform/logbook.h"
#include "trace/support/Status.h"

namespace KX::Core {

struct ILogHandler {
    /// One argument of a typed entry. It points to its value, so it is made in the call that logs it.
    struct bdata_t {
        enum Kind : uint16_t {
            TextKind = 1,
            OtherTextKind = 17,
            SignedKind = 64,
            UnsignedKind = 65,
            ByteKind = 80,
            OtherByteKind = 81,
            FloatKind = 94,
            BoolKind = 96,
            InlineKind = 100,  ///< `data` is itself the value.
        };
        static constexpr uint16_t Unbounded = 0xFFFF;

        Kind kind;
        uint16_t length;  ///< Bytes of a number; the most characters of a text.
        const void* data;

        static bdata_t Text(const char* text) { return {TextKind, Unbounded, text}; }
        static bdata_t Signed(const std::signed_integral auto& value) { return {SignedKind, sizeof value, &value}; }
        static bdata_t Unsigned(const std::unsigned_integral auto& value) {
            return {UnsignedKind, sizeof value, &value};
        }
        static bdata_t Float(const std::floating_point auto& value) { return {FloatKind, sizeof value, &value}; }
        static bdata_t Inline(const void* value) { return {InlineKind, sizeof value, value}; }
    };
};

}  // namespace KX::Core

using LogArgument = KX::Core::ILogHandler::bdata_t;

/// Set by the INIT entry.
extern std::atomic<bool> EnableQuarvelLogbookCreation;

/// The handle of "$diag", or 0 when it neither exists nor can be made; entries then go to the default logbook.
LogbookHandle GetQuarvelEventLogbook();

// The writers return the platform's status.

/// A text entry of at most 100 characters.
[[gnu::format(printf, 2, 3)]] int LogTraceIssue(Status id, const char* format, ...);
[[gnu::format(printf, 2, 3)]] int LogTraceEvent(Status id, const char* format, ...);
[[gnu::format(printf, 1, 2)]] int LogTraceDebug(const char* format, ...);

/// A typed entry of at most 100 bytes.
int LogTraceIssue(Status id, unsigned count, const LogArgument* arguments);

inline int LogTraceIssue(Status id, std::initializer_list<LogArgument> arguments) {
    return LogTraceIssue(id, arguments.size(), arguments.begin());
}

int LogTraceComponentVersionInfo();

/// Fills `records` with the ids of the library's latest entries in "$diag", newest first, and returns the filled part.
/// The library remembers 16.
std::span<LogRecordId> GetLatestEventRecords(std::span<LogRecordId> records);

/// Encodes the arguments of a typed entry and returns the number of bytes. `dst` has room for `capacity` bytes and a
/// terminator. When given, `errors` grows by the arguments that could not be encoded, and `used` by those consumed.
unsigned _MakeEvLogBlob(char* dst, unsigned capacity, unsigned count, const LogArgument* args, unsigned* errors,
                        unsigned* used);
