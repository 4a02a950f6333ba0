// Building the request for the drive driver.
#include "trace/engine/KorvexTracer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "trace/engine/DriveParameterName.h"
#include "trace/engine/KrxDrvWrapper.h"
#include "trace/support/EpochClock.h"
#include "trace/support/Logbook.h"
#include "trace/support/System.h"
#include "trace/support/Text.h"

namespace {

using NameBuffer = std::array<char, 101>;

constexpr uint32_t DriveCycleUsecs = 400;
constexpr float ValuesPerBufferFactor = 256;
constexpr uint16_t WaitForEverParId = 292;

// Longer text is cut to 100 characters and still terminated. The attribute has the compiler check
// the arguments against the format.
[[gnu::format(printf, 1, 2)]] NameBuffer FormatName(const char* format, ...) {
    NameBuffer name{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(name.data(), name.size(), format, arguments);
    va_end(arguments);
    return name;
}

// Stored and sought triggers both pass through here, so the narrowing to float rounds them alike
// and a threshold such as 0.1 still finds itself.
KRXDRV_PAR_TRACE_TRIGGER TriggerItem(const KRXDRV_PAR_TRACE_DATAPOINT& parameter, const Trace::Trigger& trigger) {
    return {.parameter = parameter,
            .condition = static_cast<uint8_t>(trigger.condition),
            .threshold = static_cast<float>(trigger.threshold),
            .window = static_cast<float>(trigger.window)};
}

/// The window is not compared.
auto _FindTriggerItem(const std::vector<KRXDRV_PAR_TRACE_TRIGGER>& items, const KRXDRV_PAR_TRACE_TRIGGER& item) {
    // So a trigger that differs only in its window counts as present, and the window added first
    // stays.
    return std::ranges::find_if(items, [&](const KRXDRV_PAR_TRACE_TRIGGER& each) {
        return each.parameter == item.parameter && each.condition == item.condition && each.threshold == item.threshold;
    });
}

/// The request counts its items in 16 bits.
template <typename Item>
Status Append(std::vector<Item>& items, const Item& item) {
    // Without this limit the cast of the counts in fillRequest would wrap to 0 at 65536 items.
    if (items.size() == UINT16_MAX) return TRC_E_NO_MEMORY;
    items.push_back(item);
    return TRC_OK;
}

}  // namespace

TraceConfig::IProvider* TraceConfig::IProvider::CreateKorvexTracer(TraceConfig& owner) {
    return new (std::nothrow) KorvexTracer(owner);
}

// A driver that cannot be bound does not spoil construction; splitDataPoint then refuses the names
// it is given.
KorvexTracer::KorvexTracer(TraceConfig& owner) : CyclicProvider(owner), driverBound_(!Failed(InitKrxDrvWrapper())) {}

KRXDRV_PAR_TRACE_DATAPOINT KorvexTracer::Channel::itemFor(uint16_t parId) const {
    // Names count axes from 1, the driver from 0.
    return {.drive = driveHandle_, .axis_index = static_cast<uint8_t>(axis_ - 1), .par_id = parId};
}

// Gives the parameter its full name, with the prefix unless the channel's name starts with '*':
// channel X_Axis2 and parameter 40 become the prefix and "X_Axis2:40". Interning comes first, so
// that a failure leaves no entry without a text, which findParIdEntry would report as absent.
Status KorvexTracer::Channel::addParIdToList(uint16_t parId) {
    if (findParIdEntry(parId) != nullptr) return TRC_I_ALREADY_DONE;
    const char* const prefix = name()[0] == '*' ? "" : TraceConfig::szKorvexPrefix.data();
    HashedString canonical = Intern(FormatName("%s%s:%u", prefix, name(), parId).data());
    if (!canonical) return TRC_E_NO_MEMORY;
    parameters_.emplace(parId, std::move(canonical));
    return TRC_OK;
}

const char* KorvexTracer::Channel::findParIdEntry(uint16_t parId) const {
    const auto entry = parameters_.find(parId);
    return entry != parameters_.end() ? entry->second.get() : nullptr;
}

KorvexTracer::Channel* KorvexTracer::findChannel(const char* name) const {
    const auto found = std::ranges::find(channels_, _FindHashedString(name), &Channel::name);
    return found != channels_.end() ? found->get() : nullptr;
}

// The key includes the axis even when the name gave none, so "X:40", "X_1:40" and "X_Axis1:40"
// share one channel. The driver is asked only when no channel has the key yet, and nothing joins
// the list unless it knows the drive.
Status KorvexTracer::determineChannel(Channel*& channel, std::string_view drive, int axis) {
    if (drive.empty()) return TRC_E_INVALID_ARG;
    // The view need not end in a zero, and the query holds a pointer to this copy during the call.
    const std::string driveName(drive);
    const NameBuffer key = FormatName("%s_Axis%d", driveName.c_str(), axis);
    channel = findChannel(key.data());
    if (channel != nullptr) return TRC_OK;

    KRXDRV_HANDLE_QUERY query{.drive_name = driveName.c_str()};
    const int32_t result = CallKrxDrvAction(KRXDRV_GET_HANDLE, query);
    if (result < 0) return Status{result};
    if (result > 0 || query.handle == 0) return TRC_E_NOT_FOUND;

    auto created = std::make_unique<Channel>(key.data(), query.handle, axis);
    // addParIdToList reads the first character of the name and findChannel searches by it, so a
    // channel without one must not get into the list.
    if (created->name() == nullptr) {
        LogTraceIssue(TRC_E_UNEXPECTED, "Unexcpected error in 'KorvexTracer::determineChannel'");
        return TRC_E_UNEXPECTED;
    }
    // The list owns its channels through pointers, so the raw pointer handed out stays valid when
    // the list grows.
    channel = channels_.emplace_back(std::move(created)).get();
    return TRC_OK;
}

Status KorvexTracer::splitDataPoint(const char* name, Channel*& channel, uint16_t& parId) {
    if (IsEmpty(name)) return TRC_E_INVALID_ARG;
    if (!driverBound_) return TRC_E_NO_DRIVER;
    // The request points into the item lists, so they must not change while a recording uses it.
    if (busy()) return TRC_E_INVALID_STATE;
    const std::optional<DriveParameterName> parts = SplitDriveParameterName(name);
    if (!parts) return TRC_E_INVALID_NAME;
    parId = parts->parId;
    return determineChannel(channel, parts->drive, parts->axis);
}

/// The item for a data point, whose parameter gets its name on the way.
Status KorvexTracer::nameDataPoint(const char* name, KRXDRV_PAR_TRACE_DATAPOINT& item) {
    Channel* channel = nullptr;
    uint16_t parId = 0;
    if (const Status status = splitDataPoint(name, channel, parId); Failed(status)) return status;
    item = channel->itemFor(parId);
    return channel->addParIdToList(parId);
}

Status KorvexTracer::addDataPoint(const char* name) {
    KRXDRV_PAR_TRACE_DATAPOINT item{};
    if (const Status status = nameDataPoint(name, item); Failed(status)) return status;
    // A trigger may have named the parameter already, so only this list tells whether it is a data
    // point.
    if (std::ranges::count(dataPoints_, item) != 0) return TRC_I_ALREADY_DONE;
    if (const Status status = Append(dataPoints_, item); Failed(status)) return status;
    report(READY_TO_APPLY);
    return TRC_OK;
}

Status KorvexTracer::removeDataPoint(const char* name) {
    Channel* channel = nullptr;
    uint16_t parId = 0;
    Status status = splitDataPoint(name, channel, parId);
    // The channel is sure to be set only when splitting succeeded, hence the order of the tests.
    if (!Failed(status) && std::erase(dataPoints_, channel->itemFor(parId)) == 0) status = TRC_E_NOT_FOUND;
    if (dataPoints_.empty() && state() == READY_TO_APPLY) report(NOT_CONFIGURED);
    return status;
}

Status KorvexTracer::addStartTrigger(const char* name, const Trace::Trigger& trigger) {
    KRXDRV_PAR_TRACE_DATAPOINT parameter{};
    if (const Status status = nameDataPoint(name, parameter); Failed(status)) return status;
    const KRXDRV_PAR_TRACE_TRIGGER item = TriggerItem(parameter, trigger);
    return _FindTriggerItem(triggers_, item) != triggers_.end() ? TRC_I_ALREADY_DONE : Append(triggers_, item);
}

Status KorvexTracer::removeStartTrigger(const char* name, const Trace::Trigger& trigger) {
    Channel* channel = nullptr;
    uint16_t parId = 0;
    if (const Status status = splitDataPoint(name, channel, parId); Failed(status)) return status;
    const auto item = _FindTriggerItem(triggers_, TriggerItem(channel->itemFor(parId), trigger));
    if (item == triggers_.end()) return TRC_E_NOT_FOUND;
    triggers_.erase(item);
    return TRC_OK;
}

/// Without any trigger the drives would start at once. This one never fires, so they wait to be started from here.
void KorvexTracer::addWaitForEverTrigger() {
    // Needs at least one data point, whose drive and axis the trigger borrows.
    KRXDRV_PAR_TRACE_DATAPOINT parameter = dataPoints_.front();
    parameter.par_id = WaitForEverParId;
    triggers_.push_back(TriggerItem(parameter, {.condition = ABOVE_THRESHOLD, .threshold = 1, .window = 1}));
}

/// The shortest whole number of drive cycles at which the fullest channel fits the drive's buffer.
float KorvexTracer::shortestSampleTime(const TraceParameters& parameters, float totalTime) const {
    const uint32_t cycleUsecs = IsYtSim() ? CycleTimeOf(TC_FIRST, DriveCycleUsecs) : DriveCycleUsecs;
    const auto base = static_cast<float>(ToSeconds(cycleUsecs));
    // All channels share one sample time, so the one with the most parameters decides.
    size_t values = 0;
    for (const auto& channel : channels_) values = std::max(values, channel->parameterCount());
    const float bufferValues = ValuesPerBufferFactor * parameters.get(PARAM_DRIVE_BUFFER_FACTOR).value_or(1);
    const double needed = static_cast<float>(values) * totalTime / bufferValues;
    // Ten values over 5 s with a factor of 1 need 10 * 5 / 256 = 0.1953 s; at 0.0004 s a cycle
    // that is 488.3 cycles, rounded up to 489, or 0.1956 s. Rounding down would overfill the
    // buffer. A need below one cycle gives one cycle.
    return needed > base ? static_cast<float>(std::ceil(needed / base) * base) : base;
}

void KorvexTracer::fillRequest(const TraceParameters& parameters, float totalTime) {
    // Comes first, because the count and the pointer below are taken from the list as it then
    // stands.
    if (triggers_.empty()) addWaitForEverTrigger();
    const float sampleTime = parameters.get(PARAM_DRIVE_SAMPLE_TIME).value_or(0);
    // A given sample time above 0 is used as it is, without regard to the buffer; otherwise the
    // shortest fitting one is computed.
    request_ = {.total_time = totalTime,
                .sample_time = sampleTime > 0 ? sampleTime : shortestSampleTime(parameters, totalTime),
                .trigger_offset = parameters.get(PARAM_TRIGGER_OFFSET_TIME).value_or(0),
                .trigger_count = static_cast<uint16_t>(triggers_.size()),
                .data_point_count = static_cast<uint16_t>(dataPoints_.size()),
                .triggers = triggers_.data(),
                .data_points = dataPoints_.data(),
                .module_name = DefaultDatObjName};
}
