// QvTraceConfigLoad: makes a trace object from a stored configuration, member by member in the element's own order.
#include <cstdio>

#include "trace/blocks/FubExecute.h"
#include "trace/config/ConfigElement.h"
#include "trace/support/LeadingNumber.h"
#include "trace/support/Logbook.h"

namespace {

using Loader = QvTraceConfigLoadType;

// What a visitor returns to cosyIterateMembers to continue or end the walk.
constexpr int32_t GoOn = 1;
constexpr int32_t Stop = 0;

// These fill the first placeholder of the message in settle, as in "Adding DP 'x' failed
// (ignored)".
constexpr const char* AddingDataPoint = "Adding DP";
constexpr const char* SettingParameter = "Setting parameter";
constexpr const char* SettingTrigger = "Set trigger";

// A timing member whose key is not listed here is skipped without a log entry.
constexpr EnumText<QvTraceConfigParamEnum> ParamStringTable[] = {
    {PARAM_TOTAL_RECORDING_TIME, ConfigKey::TotalRecordingTime},
    {PARAM_TRIGGER_OFFSET_TIME, ConfigKey::TriggerOffsetTime},
    {PARAM_PV_TASK_CLASS, ConfigKey::TaskClass},
    {PARAM_PV_SAMPLE_TIME, ConfigKey::PlcSampleTime},
    {PARAM_DRIVE_SAMPLE_TIME, ConfigKey::KorvexSampleTime},
};

/// What the two walks over the element share.
struct CosyVisitor {
    // Borrowed: LoadQvTraceConfig owns both the element and the trace object, and they have to
    // outlive the walks.
    COSY* element;
    TraceConfig& trace;
    std::array<char, QVTRACE_NAME_SIZE + 1> buffer{};
    bool stopOnError = false;
    Status result = TRC_E_UNEXPECTED;  ///< Until a member has been applied.

    /// The text lasts until the next call.
    const char* textOf(const char* key) { return ReadText(buffer, element, key); }

    bool hasType(const char* key, const char* type) const {
        return EqualsIgnoringCase(ViewOf(cosyGetPropertyType(element, key)), type);
    }

    // Passes this object as an integer, which the visitors cast back, so it must not move during
    // the walk. The result tells the loader whether a second walk makes sense.
    bool walk(CosyMemberVisitor visitor) {
        return cosyIterateMembers(element, 0, 1, visitor, reinterpret_cast<uintptr_t>(this));
    }

    /// Takes the outcome of one member and tells whether the walk goes on.
    int32_t settle(Status status, const char* step, const char* subject) {
        // Both bits are required: 0x8C000001 masks to 0x0C000000 and stops the walk, while
        // 0x84000001 masks to 0x04000000 and stops it only if stopOnError is set.
        constexpr uint32_t FatalBits = 0x0C000000;  // Only a bridge's veto can have both.
        if (!Failed(status)) {
            // One applied member is enough for success, and ignored failures before or after it do
            // not change that. If nothing could be applied, the initial TRC_E_UNEXPECTED remains.
            result = TRC_OK;
            return GoOn;
        }
        const bool stop = stopOnError || (status & FatalBits) == FatalBits;
        LogTraceIssue(status, "QvTraceConfigLoad: %s '%s' failed %s", step, subject, stop ? "!" : "(ignored)");
        // A failure that stops the walk replaces an earlier success, so the half-configured object
        // is not handed out.
        if (stop) result = status;
        return stop ? Stop : GoOn;
    }
};

int32_t ObtainDataPoint(CosyVisitor& visitor, const char* key) {
    if (!visitor.hasType(key, COSY_STRING)) return GoOn;
    const char* const name = visitor.textOf(key);
    // The name lies in the visitor's buffer and is still needed for the log, so no other textOf
    // may come in between.
    return IsEmpty(name) ? GoOn : visitor.settle(visitor.trace.addDataPoint(name), AddingDataPoint, name);
}

/// The number is not checked against the classes that exist, so that the trace object's refusal gets logged.
std::optional<float> TaskClassOf(std::string_view text) {
    constexpr std::string_view Prefix = "TrcCyclic_";
    if (!text.starts_with(Prefix)) return std::nullopt;
    const std::string_view number = text.substr(Prefix.size());
    // "TrcCyclic_4" gives 4, while "TrcCyclic_", "TrcCyclic_x" and "TrcCyclic_04" give nothing and
    // the member is skipped.
    if (number.empty() || !IsDigit(number[0]) || number[0] == '0') return std::nullopt;
    return static_cast<float>(ReadLeadingUnsigned(number).value);
}

int32_t ObtainParameter(CosyVisitor& visitor, const char* key) {
    const auto parameter = EnumTextMap<QvTraceConfigParamEnum>{ParamStringTable}.valueOf(key, EqualsIgnoringCase);
    if (!parameter) return GoOn;
    std::optional<float> value;
    // A REAL member is tried first for every parameter. Only the task class has a second form, a
    // text, which is read when there is no usable number.
    if (double number = 0; visitor.hasType(key, COSY_REAL) && ReadIeeeValue(number, visitor.element, key)) {
        value = static_cast<float>(number);
    } else if (parameter == PARAM_PV_TASK_CLASS) {
        value = TaskClassOf(ViewOf(cosyGetGroupValue(visitor.element, key)));
    }
    return value ? visitor.settle(visitor.trace.setConfigParam(*parameter, *value), SettingParameter, key) : GoOn;
}

/// `group` is the key of the trigger. Nothing when its condition or its threshold is not usable.
std::optional<Trace::Trigger> ReadTrigger(COSY* element, std::string_view group) {
    // Shared by all keys built below: each call of key overwrites the previous one, so a key has
    // to be used up before the next is made.
    std::array<char, 256> buffer{};
    const auto key = [&](const char* member) {
        // The group is a view into a longer path and has no terminator of its own, hence the
        // explicit length.
        std::snprintf(buffer.data(), buffer.size(), "%.*s%s", static_cast<int>(group.size()), group.data(), member);
        return buffer.data();
    };
    const char* const conditionText = cosyGetGroupValue(element, key(ConfigKey::TriggerCondition));
    const auto condition = MapEvents.valueOf(ViewOf(conditionText), EqualsIgnoringCase);
    Trace::Trigger trigger{};
    if (!condition || !ReadIeeeValue(trigger.threshold, element, key(ConfigKey::TriggerThreshold))) return std::nullopt;
    trigger.condition = *condition;
    // The window is optional: the outcome of this read is ignored, and the trigger started out
    // with a window of 0.
    ReadIeeeValue(trigger.window, element, key(ConfigKey::TriggerWindow));
    // A stored -0.5 becomes 0 instead of costing the whole trigger.
    if (trigger.window < 0) trigger.window = 0;
    return trigger;
}

// First walk: sorts members by the start of their key and leaves the rest, triggers included, to
// go by without a log entry.
int32_t ObtainBaseParams(uintptr_t context, COSY* element, const char* key, const char* info) {
    auto& visitor = *reinterpret_cast<CosyVisitor*>(context);
    if (element == nullptr || IsEmpty(info)) return GoOn;
    if (ViewOf(key).starts_with(ConfigKey::DataPoint)) return ObtainDataPoint(visitor, key);
    if (ViewOf(key).starts_with(ConfigKey::Timing)) return ObtainParameter(visitor, key);
    return GoOn;
}

// Second walk: acts only on a trigger's data point member and fetches condition, threshold and
// window from the same group itself. Each trigger is therefore added once, wherever its members
// stand in the element.
int32_t ObtainTraceTrigger(uintptr_t context, COSY* element, const char* key, const char* info) {
    auto& visitor = *reinterpret_cast<CosyVisitor*>(context);
    const std::string_view path = ViewOf(key);
    if (element == nullptr || IsEmpty(info) || !path.starts_with(ConfigKey::Trigger)) return GoOn;
    const size_t lastSegment = path.rfind('/');
    // The segment keeps its slash, and so does the key it is compared with. The key must contain a
    // slash, because substr throws for npos.
    if (!EqualsIgnoringCase(path.substr(lastSegment), ConfigKey::TriggerDataPoint)) return GoOn;
    const char* const name = visitor.textOf(key);
    if (IsEmpty(name)) return GoOn;

    const std::optional<Trace::Trigger> trigger = ReadTrigger(element, path.substr(0, lastSegment));
    // An unusable condition or threshold passes through settle like a refusal, so it is logged and
    // can end the load.
    const Status status = trigger ? visitor.trace.addStartTrigger(name, *trigger) : TRC_E_NOTHING_TO_RECORD;
    return visitor.settle(status, SettingTrigger, name);
}

Status LoadQvTraceConfig(Loader& instance) {
    const char* const name = Terminated(instance.Name);
    // Refuses an empty name and one that starts with a space or control character. As a signed
    // byte, anything from 0x80 up is negative and refused too: 0xC4 becomes -60.
    if (static_cast<int8_t>(name[0]) <= ' ') return TRC_E_INVALID_ARG;
    const CosyElement element(cosyOpenElement(TraceElementPath, name));
    if (!element || !EqualsIgnoringCase(ViewOf(cosyGetElementType(element.get())), TraceElementType)) {
        return TRC_E_INVALID_ARG;
    }
    // Owns the new object from here on, so each early return and each failed load gives it up
    // again.
    TraceRef trace(TraceConfig::CreateObject());
    if (!trace) return TRC_E_NO_MEMORY;

    CosyVisitor visitor{element.get(), *trace};
    // A missing or unknown reaction text leaves this false, and failures are then logged and
    // ignored.
    visitor.stopOnError =
        MapErrorReaction.valueOf(visitor.textOf(ConfigKey::ErrorReaction), EqualsIgnoringCase) == TrcarSTOP;
    // Two walks make sure that data points and timing are in place before any trigger is added,
    // whatever order the element has. A stop in the first walk leaves out the triggers.
    if (visitor.walk(ObtainBaseParams)) visitor.walk(ObtainTraceTrigger);

    // The block shows whatever it holds, even before it has the status; so a failed load's object goes here.
    if (!Failed(visitor.result)) FubExecute::HeldObject(instance.Held).hold(trace.release());
    return visitor.result;
}

}  // namespace

void QvTraceConfigLoad(QvTraceConfigLoadType* instance) {
    FubExecute::Run(instance, FubExecute::Job<Loader, LoadQvTraceConfig>);
    if (instance != nullptr) FubExecute::PublishAndHold(*instance);
}
