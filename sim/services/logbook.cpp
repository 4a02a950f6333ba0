#include "sim/services/logbook.h"

#include <algorithm>
#include <iterator>

#include "sim/kernel/clock.h"

namespace sim {
namespace {

constexpr int kFailed = 1;
constexpr uint32_t kSystemLogbookSize = 1 << 20;
constexpr uint32_t kEntryOverhead = sizeof(YtLogEntryHeader);

LogRecordId following(LogRecordId record) {
    return record == UINT32_MAX ? 1 : record + 1;
}

std::string terminated(const std::string& text) {
    return text + '\0';
}

std::string binary_data(const LogEntry& entry) {
    return entry.origin.empty() ? entry.data : terminated(entry.origin) + entry.data;
}

std::string bytes_at(const void* data, uint32_t length) {
    return length != 0 ? std::string(static_cast<const char*>(data), length) : std::string();
}

Logbook& logbook_at(LogbookHandle handle) {
    return service<Logbooks>().at(handle);
}

}  // namespace

LogRecordId Logbook::append(LogEntry entry) {
    current = following(current);
    entry.record = current;
    entry.time = service<Clock>().real_time();
    used += kEntryOverhead + entry.data.size();
    entries.push_back(std::move(entry));
    while (used > size && !entries.empty()) {
        used -= kEntryOverhead + entries.front().data.size();
        entries.pop_front();
    }
    return current;
}

const LogEntry* Logbook::find(LogRecordId record) const {
    const auto entry = std::ranges::find(entries, record, &LogEntry::record);
    return entry != entries.end() ? &*entry : nullptr;
}

Logbooks::Logbooks() {
    add({.name = std::string(kDefault), .size = kSystemLogbookSize, .id = EVENTLOG_ID_DEFAULT});
    add({.name = std::string(kSafety), .size = kSystemLogbookSize, .id = EVENTLOG_ID_SAFETY});
}

LogbookHandle Logbooks::add(Logbook logbook) {
    logbooks_.push_back(std::move(logbook));
    return logbooks_.size();
}

LogbookHandle Logbooks::handle_of(std::string_view name) const {
    const auto logbook = std::ranges::find(logbooks_, name, &Logbook::name);
    return logbook != logbooks_.end() ? std::distance(logbooks_.begin(), logbook) + 1 : 0;
}

LogbookHandle Logbooks::handle_of(uint32_t id) const {
    const auto logbook = std::ranges::find_if(logbooks_, [id](const Logbook& each) { return each.id == id; });
    return logbook != logbooks_.end() ? handle_of(logbook->name) : 0;
}

Logbook* Logbooks::find(LogbookHandle handle) {
    return handle != 0 && handle <= logbooks_.size() ? &logbooks_[handle - 1] : nullptr;
}

Logbook& Logbooks::at(LogbookHandle handle) {
    if (handle == 0 || handle > logbooks_.size()) trap("no such logbook");
    return logbooks_[handle - 1];
}

extern "C" {

LogbookHandle eventLogHandleGet(const char* name) {
    return call_fails(__func__) ? 0 : service<Logbooks>().handle_of(name);
}

LogbookHandle eventLogIdToHandle(uint32_t id) {
    return call_fails(__func__) ? 0 : service<Logbooks>().handle_of(id);
}

int eventLogCreate(const char* name, uint32_t size, uint32_t kind, LogbookHandle* handle) {
    if (call_fails(__func__) || service<Logbooks>().handle_of(name) != 0) return kFailed;
    *handle = service<Logbooks>().add({.name = name, .size = size, .kind = kind});
    return 0;
}

int eventLogWrite(LogbookHandle logbook, int32_t event_id, uint32_t, uint32_t, LogDataFormat format, uint32_t length,
                  const void* data, const char* source, LogRecordId* record) {
    const auto severity = static_cast<LogSeverity>(static_cast<uint32_t>(event_id) >> 30);
    LogEntry entry{
        .event_id = event_id, .severity = severity, .format = format, .data = bytes_at(data, length), .source = source};
    if (call_fails(__func__)) {
        if (Logbook* const refusing = service<Logbooks>().find(logbook)) refusing->refused.push_back(std::move(entry));
        return kFailed;
    }
    if (logbook == 0) return kFailed;
    const LogRecordId written = logbook_at(logbook).append(std::move(entry));
    if (record != nullptr) *record = written;
    return 0;
}

int eventLogCurrentRecordIdGet(LogbookHandle logbook, LogRecordId* record) {
    if (call_fails(__func__)) return kFailed;
    *record = logbook_at(logbook).current;
    return 0;
}

int eventLogNextRecordIdGet(LogbookHandle logbook, LogRecordId record, LogRecordId* next) {
    if (call_fails(__func__) || logbook_at(logbook).find(following(record)) == nullptr) return kFailed;
    *next = following(record);
    return 0;
}

int eventLogRead(LogbookHandle logbook, LogRecordId record, LogEntryInfo* info) {
    const LogEntry* const entry = call_fails(__func__) ? nullptr : logbook_at(logbook).find(record);
    if (entry == nullptr) return kFailed;
    *info = {.event_id = entry->event_id,
             .code = entry->code,
             .severity = entry->severity,
             .seconds = static_cast<uint32_t>(entry->time / 1s),
             .nanoseconds = static_cast<uint32_t>((entry->time % 1s).count()),
             .data_format = entry->format,
             .data_length = binary_data(*entry).size()};
    return 0;
}

int eventLogBinaryDataRead(LogbookHandle logbook, LogRecordId record, uint32_t size, void* buffer, uint32_t* length) {
    const LogEntry* const entry = call_fails(__func__) ? nullptr : logbook_at(logbook).find(record);
    if (entry == nullptr) return kFailed;
    *length = binary_data(*entry).copy(static_cast<char*>(buffer), size);
    return 0;
}

int YtLogGetInfo(const char* name, LogRecordId* current, LogbookHandle* handle) {
    const LogbookHandle found = call_fails(__func__) ? 0 : service<Logbooks>().handle_of(name);
    if (found == 0) return kFailed;
    *handle = found;
    *current = logbook_at(found).current;
    return 0;
}

int YtLogRead(LogbookHandle logbook, LogRecordId record, void* buffer, uint32_t size, uint32_t with_data) {
    const LogEntry* const entry = call_fails(__func__) ? nullptr : logbook_at(logbook).find(record);
    if (entry == nullptr) return kFailed;
    const YtLogEntryHeader header{.origin_offset = entry->data.size(),
                                  .event_id = static_cast<uint32_t>(entry->event_id)};
    std::string bytes = bytes_at(&header, sizeof header);
    if (with_data != 0) bytes += entry->data + terminated(entry->origin);
    bytes.copy(static_cast<char*>(buffer), size);
    return 0;
}

int YtLogWrite(LogbookHandle logbook, uint32_t code, LogSeverity severity, const void* data, uint32_t length) {
    if (call_fails(__func__)) return kFailed;
    logbook_at(logbook).append(
        {.code = code, .severity = severity, .format = LogDataFormat::Binary, .data = bytes_at(data, length)});
    return 0;
}

}  // extern "C"

}  // namespace sim
