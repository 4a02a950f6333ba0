#include "trace/qval/EventLists.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "platform/event_descriptions.h"
#include "trace/qval/QvalValues.h"
#include "trace/support/HeapMemory.h"
#include "trace/support/Logbook.h"

namespace {

constexpr std::array SeverityClasses{"Success", "Information", "Warning", "Error", "Debug"};
constexpr size_t MaxDescriptionLength = 80;

/// The outcome for an entry that is left out.
constexpr Status Unreadable = TRC_E_NO_DATA;

struct Entry {
    LogbookHandle logbook;
    LogRecordId record;
    LogEntryInfo info;
};

Status Attach(_qval_string_impl_t& element, const char* text) {
    return StatusOfFilling(qvalStringAttachCopy(&element, text));
}

Status FillSeverity(const Entry& entry, _qval_string_impl_t& element) {
    const auto severity = static_cast<size_t>(entry.info.severity);
    return Attach(element, severity < SeverityClasses.size() ? SeverityClasses[severity] : "");
}

Status FillTime(const Entry& entry, _qval_string_impl_t& element) {
    using namespace std::chrono;
    // Rounded before it is split up, since the fraction may round up to a whole second.
    const sys_time<microseconds> time =
        floor<microseconds>(sys_seconds(seconds(entry.info.seconds)) + nanoseconds(entry.info.nanoseconds) + 500ns);
    const sys_days midnight = floor<days>(time);
    const year_month_day date(midnight);
    const hh_mm_ss clock(time - midnight);
    const auto number = [](auto duration) { return static_cast<unsigned>(duration.count()); };

    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%4u-%02u-%02u %02u:%02u:%02u.%06u",
                  static_cast<unsigned>(int{date.year()}), unsigned{date.month()}, unsigned{date.day()},
                  number(clock.hours()), number(clock.minutes()), number(clock.seconds()), number(clock.subseconds()));
    return Attach(element, text.data());
}

Status FillTypedDescription(int32_t eventId, std::span<const char> arguments, _qval_string_impl_t& element) {
    std::array<char, MaxDescriptionLength + 1> text{};
    if (EvdescProvider provider{}; evdescInitializeProvider(&provider, textSysFetchText) == 0) {
        const int status = evdescGetFromEventId(&provider, eventId, arguments.empty() ? nullptr : arguments.data(),
                                                arguments.size(), text.data(), text.size());
        evdescDeInitializeProvider(&provider);
        text[status == 0 ? MaxDescriptionLength : 0] = '\0';
    }
    return Attach(element, text.data());
}

Status FillDescription(const Entry& entry, _qval_string_impl_t& element) {
    const LogEntryInfo& info = entry.info;
    const bool isText = info.data_format == LogDataFormat::Text;
    if (!isText && info.data_format != LogDataFormat::Binary) return Attach(element, "");

    const HeapPtr<char[]> data(static_cast<char*>(tlsf_malloc(info.data_length + 1)));
    if (!data) return TRC_E_VALUE_ALLOC;
    uint32_t length = 0;
    if (info.data_length != 0 &&
        eventLogBinaryDataRead(entry.logbook, entry.record, info.data_length, data.get(), &length) != 0) {
        length = 0;  // The entry keeps its place, as it does in the other lists.
    }
    length = std::min(length, info.data_length);
    data[length] = '\0';
    return isText ? Attach(element, data.get()) : FillTypedDescription(info.event_id, {data.get(), length}, element);
}

Status Fill(EventColumn column, LogbookHandle logbook, LogRecordId record, _qval_string_impl_t& element) {
    Entry entry{logbook, record, {}};
    const int status = eventLogRead(logbook, record, &entry.info);
    if (status != 0 && status != kLogReadWithRemark) return Unreadable;
    switch (column) {
        case EventColumn::Severity: return FillSeverity(entry, element);
        case EventColumn::EventId: return Attach(element, std::to_string(entry.info.event_id).c_str());
        case EventColumn::Description: return FillDescription(entry, element);
        case EventColumn::Time: return FillTime(entry, element);
    }
    return Unreadable;
}

}  // namespace

Status GetEventList(EventColumn column, qval_var_container_t& out) {
    std::array<LogRecordId, EventListLength> buffer{};
    const std::span<const LogRecordId> records = GetLatestEventRecords(buffer);
    std::span unfilled = MakeArray<_qval_string_impl_t>(out, IEC_STRING, std::max<uint32_t>(records.size(), 1));
    if (unfilled.empty()) return TRC_E_VALUE_ALLOC;

    const LogbookHandle logbook = GetQuarvelEventLogbook();
    for (const LogRecordId record : records) {
        const Status status = Fill(column, logbook, record, unfilled.front());
        if (status == Unreadable) continue;
        if (Failed(status)) {
            qvalFreeVariable(&out);
            return status;
        }
        unfilled = unfilled.subspan(1);
    }
    for (_qval_string_impl_t& element : unfilled) qvalStringSetFromCString(&element, "");
    return TRC_OK;
}
