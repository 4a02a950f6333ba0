// The safety logger. An entry names the drive that wrote it by an origin text, "IF3.ST7.SS2:" for channel 2 of node 7
// or "IF3.ST7.Vigilax1:" for the whole drive with the channel in the record; the record carries the event code and an
// information word. Entries are read in the idle task, one at a time, into the logger's buffer.
#include "drive/core/runtime/safety_logger.h"

#include <algorithm>
#include <climits>

#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/runtime/user_log.h"
#include "drive/core/support/bytes.h"
#include "drive/core/support/error_log.h"
#include "drive/core/support/text.h"
#include "platform/system.h"

namespace krx {
namespace {

constexpr const char* kSafetyLogbook = "$safety";
/// Operating systems before this one have only the older logbook interface.
constexpr const char* kFirstEventLogVersion = "A460";

// The two kinds of safety entries, in the event ids of both interfaces.
constexpr uint32_t kSafetyEventA = 0x1C400;
constexpr uint32_t kSafetyEventB = 0x1C800;
constexpr uint32_t kEventCodeMask = 0xFF00;
constexpr uint32_t kEventIdFamilyMask = 0xFFFF'FF00;

// Where the older interface puts the record into the buffer, behind a header.
constexpr size_t kOlderRecordAt = sizeof(YtLogEntryHeader);

// The record's fields that the logger reads.
constexpr size_t kRecordEventCode = 13;
constexpr size_t kRecordChannel = 15;
constexpr size_t kRecordInfo = 17;
constexpr size_t kRecordSize = kRecordInfo + sizeof(uint32_t);

// Event codes from here on are numbered on their own, above the groups.
constexpr uint16_t kFirstUntranslatedCode = 0xC500;
constexpr uint16_t kUntranslatedOffset = 256;
constexpr uint16_t kNoTranslation = 0xFFFF;

constexpr size_t kMaxNumberDigits = 3;

/// An entry that the logger can report: its record and the text that names its origin, both inside the buffer.
struct SafetyEntry {
    Bytes record;
    std::string_view origin;
};

LogRecordId following(LogRecordId record) {
    return record == UINT32_MAX ? 1 : record + 1;
}

bool is_safety_event(uint32_t event_id) {
    const uint32_t family = event_id & kEventIdFamilyMask;
    return family == kSafetyEventA || family == kSafetyEventB;
}

/// A terminated text at `offset`, which must end before the buffer does.
std::optional<std::string_view> text_at(Bytes buffer, size_t offset) {
    if (offset >= buffer.size()) return std::nullopt;
    const auto* const start = reinterpret_cast<const char*>(buffer.data() + offset);
    const auto* const end = std::find(start, start + (buffer.size() - offset), '\0');
    if (end == start + (buffer.size() - offset)) return std::nullopt;
    return std::string_view(start, static_cast<size_t>(end - start));
}

std::optional<SafetyEntry> read_older_entry(SafetyLogger& logger, LogRecordId record) {
    if (logger.YtLogRead(logger.handle, record, logger.buffer.data(), logger.buffer.size(), 1) != 0)
        return std::nullopt;
    const Bytes buffer = logger.buffer;
    const auto header = load_le<YtLogEntryHeader>(buffer.data());
    if (!is_safety_event(header.event_id)) return std::nullopt;
    // The origin follows the record; both must lie in what was read.
    const size_t origin_at = kOlderRecordAt + header.origin_offset;
    if (header.origin_offset < kRecordSize || origin_at < kOlderRecordAt) return std::nullopt;
    const auto origin = text_at(buffer, origin_at);
    if (!origin) return std::nullopt;
    return SafetyEntry{buffer.subspan(kOlderRecordAt, header.origin_offset), *origin};
}

uint32_t event_code_of(const LogEntryInfo& info) {
    if (info.code != 0) return info.code;
    const auto event_id = static_cast<uint32_t>(info.event_id);
    return is_safety_event(event_id) ? event_id & kEventCodeMask : 0;
}

std::optional<SafetyEntry> read_event_log_entry(SafetyLogger& logger, LogRecordId record) {
    LogEntryInfo info{};
    if (logger.eventLogRead(logger.handle, record, &info) != 0) return std::nullopt;
    if (info.severity != LogSeverity::Error) return std::nullopt;
    const uint32_t code = event_code_of(info);
    if (code != (kSafetyEventA & kEventCodeMask) && code != (kSafetyEventB & kEventCodeMask)) return std::nullopt;

    uint32_t length = 0;
    if (logger.eventLogBinaryDataRead(logger.handle, record, logger.buffer.size(), logger.buffer.data(), &length) != 0)
        return std::nullopt;
    const Bytes data = Bytes(logger.buffer).first(std::min<size_t>(length, logger.buffer.size()));
    const auto origin = text_at(data, 0);
    if (!origin) return std::nullopt;
    const Bytes record_bytes = data.subspan(origin->size() + 1);
    if (record_bytes.size() < kRecordSize) return std::nullopt;
    return SafetyEntry{record_bytes, *origin};
}

/// Moves the last processed id on by one entry, and reads that entry if it is one to report.
std::optional<SafetyEntry> get_next_safety_logger_record(SafetyLogger& logger) {
    LogRecordId next = following(logger.last_processed);
    logger.buffer.fill(0);
    if (logger.older_interface) {
        logger.last_processed = next;
        return read_older_entry(logger, next);
    }
    if (logger.eventLogNextRecordIdGet == nullptr ||
        logger.eventLogNextRecordIdGet(logger.handle, logger.last_processed, &next) != 0) {
        next = following(logger.last_processed);
    }
    logger.last_processed = next;
    return read_event_log_entry(logger, next);
}

/// Up to three decimal digits at the start of `text`, which they are taken off.
std::optional<uint32_t> take_number(std::string_view& text) {
    size_t digits = 0;
    while (digits < std::min(kMaxNumberDigits, text.size()) && is_digit(text[digits])) ++digits;
    if (digits == 0) return std::nullopt;
    const uint32_t number = decimal_value(text.substr(0, digits));
    text.remove_prefix(digits);
    return number;
}

bool take(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

/// The drive and, unless the entry is about the whole drive, the axis that an origin names.
struct SafetyTarget {
    NcMod* drive = nullptr;
    NcObj* axis = nullptr;
};

std::optional<SafetyTarget> get_NcObjects_for_YtLogEntry(nc_list& manager, std::string_view origin, Bytes record) {
    const auto interface = std::ranges::find_if(manager.plk_interfaces, [&](const PlkIf& each) {
        const std::string_view name = text_in(each.name);
        return !name.empty() && origin.starts_with(name) && origin.substr(name.size()).starts_with(".ST");
    });
    if (interface == manager.plk_interfaces.end()) return std::nullopt;
    std::string_view rest = origin.substr(text_in(interface->name).size() + 3);

    const auto node = take_number(rest);
    if (!node) return std::nullopt;
    std::optional<uint32_t> channel;
    if (take(rest, ".SS")) {
        channel = take_number(rest);
    } else if (take(rest, ".Vigilax1")) {
        channel = load_le<uint16_t>(record.data() + kRecordChannel);
    }
    if (!channel || !take(rest, ":")) return std::nullopt;

    const auto index = static_cast<size_t>(interface - manager.plk_interfaces.begin());
    const std::span<NcMod> drives = manager.drives_on(NcDriveKind::Powerlink, index);
    const auto drive = std::ranges::find(drives, *node, [](const NcMod& each) { return uint32_t{each.node}; });
    if (drive == drives.end()) return std::nullopt;
    if (*channel == 0) return SafetyTarget{.drive = &*drive};
    if (*channel > kChannelsPerDrive) return std::nullopt;
    return SafetyTarget{.drive = &*drive, .axis = &drive->axis(*channel - 1)};
}

bool carries_safety_data(const NcChannel& channel) {
    return channel.safety.out.length != 0 || channel.safety.in.length != 0;
}

void write_safety_logger_error(NcMod& drive, NcObj* axis, Bytes record, std::span<const SafetyTranslation> table) {
    const uint16_t event_code = load_le<uint16_t>(record.data() + kRecordEventCode);
    const uint32_t info = load_le<uint32_t>(record.data() + kRecordInfo);
    const auto number = static_cast<NcErrorNumber>(static_cast<uint16_t>(NcErrorNumber::SafetyBase) +
                                                   safety_error_code(event_code, info, table));
    if (number == NcErrorNumber::SafetyNotReported) return;

    const err_rec error{.par_id = DrvParId::None, .number = number, .info = info};
    if (axis != nullptr) {
        write_err_rec(*axis, error);
    } else {
        for (size_t channel = 0; channel < kChannelsPerDrive; ++channel) {
            if (carries_safety_data(drive.channels[channel])) write_err_rec(drive.axis(channel), error);
        }
    }
    const ErrorData data{number, info};
    wr_net_trace(drive, drive.idents.ident_ncman_err, net_trace_data(DrvParId::AxisError, bytes_of(data)), 0, 0,
                 axis != nullptr ? axis->trace_extra() : uint8_t{0}, axis != nullptr ? axis->channel : uint8_t{0});
}

void transfer_safety_logger_error_to_axis(nc_list& manager, const SafetyEntry& entry) {
    if (const auto target = get_NcObjects_for_YtLogEntry(manager, entry.origin, entry.record)) {
        write_safety_logger_error(*target->drive, target->axis, entry.record, manager.safety.table);
    }
}

/// The logbook's newest entry; nothing when it cannot be asked.
std::optional<LogRecordId> current_record(const SafetyLogger& logger) {
    LogRecordId current = 0;
    if (logger.older_interface) {
        LogbookHandle handle = 0;
        if (logger.YtLogGetInfo(kSafetyLogbook, &current, &handle) != 0) return std::nullopt;
    } else if (logger.eventLogCurrentRecordIdGet(logger.handle, &current) != 0) {
        return std::nullopt;
    }
    return current;
}

bool bind_event_log(SafetyLogger& logger) {
    get_p_yt_function("_eventLogIdToHandle", logger.eventLogIdToHandle, BindLevel::Warning);
    get_p_yt_function("_eventLogCurrentRecordIdGet", logger.eventLogCurrentRecordIdGet, BindLevel::Warning);
    get_p_yt_function("_eventLogNextRecordIdGet", logger.eventLogNextRecordIdGet, BindLevel::Warning);
    get_p_yt_function("_eventLogRead", logger.eventLogRead, BindLevel::Warning);
    get_p_yt_function("_eventLogBinaryDataRead", logger.eventLogBinaryDataRead, BindLevel::Warning);
    return logger.eventLogIdToHandle != nullptr && logger.eventLogCurrentRecordIdGet != nullptr &&
           logger.eventLogRead != nullptr && logger.eventLogBinaryDataRead != nullptr;
}

bool bind_older_interface(SafetyLogger& logger) {
    const bool info = get_p_yt_function("_YtLogGetInfo", logger.YtLogGetInfo, BindLevel::Warning);
    const bool read = get_p_yt_function("_YtLogRead", logger.YtLogRead, BindLevel::Warning);
    const bool write = get_p_yt_function("_YtLogWrite", logger.YtLogWrite, BindLevel::Warning);
    return info && read && write;
}

/// Entries from before the hook-up are not reported.
void start_after(SafetyLogger& logger, LogRecordId current) {
    logger.current = logger.last_processed = current;
    logger.active = true;
}

void hook_up_event_log(SafetyLogger& logger) {
    logger.handle = logger.eventLogIdToHandle(EVENTLOG_ID_SAFETY);
    if (logger.handle == 0) return log_error(0, "eventLogIdToHandle(EVENTLOG_ID_SAFETY) not available");
    LogRecordId current = 0;
    if (const int status = logger.eventLogCurrentRecordIdGet(logger.handle, &current); status != 0) {
        return log_error(0, "eventLogCurrentRecordIdGet(hSafetyLog) error=%u", static_cast<unsigned>(status));
    }
    log_info(0, "Tutelar Logger errors into axis structure = Yes (EventLogRecId=%lu)",
             static_cast<unsigned long>(current));
    start_after(logger, current);
}

void hook_up_older_interface(SafetyLogger& logger) {
    LogRecordId current = 0;
    if (const int status = logger.YtLogGetInfo(kSafetyLogbook, &current, &logger.handle); status != 0) {
        return log_error(0, "YtLogInfo(\"$safety\",...) error=%u", static_cast<unsigned>(status));
    }
    log_info(0, "Tutelar Logger errors into axis structure = Yes (YtLogIndex=%lu)",
             static_cast<unsigned long>(current));
    start_after(logger, current);
}

}  // namespace

uint16_t safety_error_code(uint16_t event_code, uint32_t info, std::span<const SafetyTranslation> table) {
    const auto group = static_cast<uint8_t>(event_code & UCHAR_MAX);
    if (event_code >= kFirstUntranslatedCode) return group + kUntranslatedOffset;
    const uint16_t translated =
        Tutelar_error_new_from_table(group, static_cast<uint16_t>(info), table).value_or(kNoTranslation);
    return translated != kNoTranslation ? translated : group;
}

void init_Tutelar_LogErr_To_AxStruct(nc_list& manager) {
    SafetyLogger& logger = manager.safety;
    logger.active = false;
    logger.table = own_safety_translations();
    logger.older_interface = !YT_has_min_version(text_in(GetRpsAnchorAddress(0)->os_version), kFirstEventLogVersion);
    if (!logger.older_interface && !bind_event_log(logger)) {
        log_warning(0, "Not all necessary EventLog functions available");
        logger.older_interface = true;
    }
    if (!bind_older_interface(logger)) return log_warning(0, "Not all necessary YtLog functions available");

    if (logger.older_interface) {
        hook_up_older_interface(logger);
    } else {
        hook_up_event_log(logger);
    }
}

void poll_safety_logger(nc_list& manager) {
    SafetyLogger& logger = manager.safety;
    if (!logger.active || manager.startup.state != BasisInitState::Running) return;
    log_user_event(manager, UserEvent::SafetyLogger);
    if (logger.busy) return;
    const auto current = current_record(logger);
    if (!current || *current == logger.last_processed) return;
    logger.current = *current;
    logger.busy = true;
    if (manager.post({IdleCode::ReadSafetyLogger}) != RTK_OK) logger.busy = false;
}

void read_safety_logger(nc_list& manager) {
    SafetyLogger& logger = manager.safety;
    // However the logbook numbers its entries, no more are read than lie between the two ids.
    for (uint32_t left = logger.current - logger.last_processed; left != 0 && logger.last_processed != logger.current;
         --left) {
        if (const auto entry = get_next_safety_logger_record(logger))
            transfer_safety_logger_error_to_axis(manager, *entry);
    }
    logger.busy = false;
}

}  // namespace krx
