/*
 * Carries the trace configuration between its members and one element of the configuration
 * database. Loading starts from the values already in the object and replaces only what can be
 * read, so defaults survive gaps. Saving opens or creates the element, adds the groups, writes the
 * values and stores the element last; the first failed write ends it. Both directions build
 * numbered keys with the same helper and translate enumerations through the same maps, so a key or
 * text changed on one side alone no longer finds its counterpart.
 */
#include "trace/config/QvalTraceConfig.h"

#include "trace/config/ConfigElement.h"

namespace QvTrace2 {
namespace {

constexpr const char* ElementOwner = "voskQuarvel";
constexpr const char* ElementVersion = "5.22.5552";
constexpr const char* UnknownValue = "unknown";

// Indexes count from 0 but keys from 1, and the closing bracket is added here, so the list text
// has to bring the opening one: index 0 gives the list, then "1]", then the member.
std::string NumberedKey(const char* list, unsigned index, const char* member = "") {
    return list + std::to_string(index + 1) + ']' + member;
}

// Reads into a local first, so a failed read leaves the time as it was. The value is asked for as
// a REAL but delivered as a double, hence the cast.
void LoadTime(float& time, COSY* element, const char* key) {
    double value = 0;
    if (readIeeeValue(value, element, key, COSY_REAL)) time = static_cast<float>(value);
}

template <typename Enum>
void LoadGroupValue(Enum& value, const EnumTextMap<Enum>& map, COSY* element, const char* key) {
    // Text that the map does not know keeps the current value.
    value = map.valueOf(ViewOf(cosyGetGroupValue(element, key))).value_or(value);
}

}  // namespace

// Loading

QvalTraceConfig QvalTraceConfig::Stored() {
    QvalTraceConfig config;
    config.load();
    return config;
}

void QvalTraceConfig::load() {
    const CosyElement element(cosyOpenElement(TraceElementPath, ElementName));
    if (!element) return;
    readStringValue(typeIdent, element.get(), ConfigKey::TypeId);
    loadDataPoints(element.get());
    loadStartTriggers(element.get());
    loadTimingSettings(element.get());
    loadErrorHandlingSettings(element.get());
    loadRecordedSettings(element.get());
}

bool QvalTraceConfig::loadDataPoint(std::string& out, COSY* element, unsigned index) {
    return readStringValue(out, element, NumberedKey(ConfigKey::DataPoint, index).c_str());
}

void QvalTraceConfig::loadDataPoints(COSY* element) {
    auto next = dataPoints.begin();
    for (unsigned index = 0; index < MaxDataPoints; ++index) {
        std::string name;
        if (!loadDataPoint(name, element, index) || name.empty()) continue;
        // Only a name that is kept moves the target on, so gaps close up: in a fresh configuration
        // the stored names A, empty, B, A become A, B. Each index writes at most once, which keeps
        // the target within the array.
        if (std::ranges::count(dataPoints, name) == 0) *next++ = std::move(name);
    }
}

void QvalTraceConfig::loadStartTrigger(COSY* element, unsigned index) {
    const auto key = [index](const char* member) { return NumberedKey(ConfigKey::Trigger, index, member); };
    StartTrigger& trigger = startTriggers[index];
    readStringValue(trigger.dataPoint, element, key(ConfigKey::TriggerDataPoint).c_str());
    LoadGroupValue(trigger.condition, MapEvents, element, key(ConfigKey::TriggerCondition).c_str());
    readIeeeValue(trigger.window, element, key(ConfigKey::TriggerWindow).c_str());
    readIeeeValue(trigger.threshold, element, key(ConfigKey::TriggerThreshold).c_str());
}

void QvalTraceConfig::loadStartTriggers(COSY* element) {
    for (unsigned index = 0; index < MaxStartTriggers; ++index) loadStartTrigger(element, index);
}

void QvalTraceConfig::loadTimingSettings(COSY* element) {
    LoadGroupValue(taskClass, MapTaskClass, element, ConfigKey::TaskClass);
    LoadTime(totalRecordingTime, element, ConfigKey::TotalRecordingTime);
    LoadTime(triggerOffsetTime, element, ConfigKey::TriggerOffsetTime);
    LoadTime(plcSampleTime, element, ConfigKey::PlcSampleTime);
    LoadTime(korvexSampleTime, element, ConfigKey::KorvexSampleTime);
}

void QvalTraceConfig::loadErrorHandlingSettings(COSY* element) {
    std::string text;
    readStringValue(text, element, ConfigKey::ErrorReaction);
    errorReaction = MapErrorReaction.valueOf(text).value_or(errorReaction);
}

void QvalTraceConfig::loadRecordedSettings(COSY* element) {
    std::string name;
    readStringValue(name, element, ConfigKey::RecordedDataName);
    // A stored empty name does not displace the default.
    if (!name.empty()) recordedDataName = std::move(name);
}

// Saving. Adding a group that exists fails and keeps its old value, so a group's value is set once more.

bool QvalTraceConfig::save() const {
    CosyElement opened(cosyOpenElement(TraceElementPath, ElementName));
    if (!opened) opened.reset(cosyCreateElement(TraceElementPath, ElementName, TraceElementType, ElementOwner));
    COSY* const element = opened.get();
    if (element == nullptr) return false;
    cosySetElementVersion(element, ElementVersion);
    // The element is saved only after all writes have succeeded: the chain stops at the first
    // failure, and cosySaveElement is then not called.
    return writeStringValue(element, ConfigKey::TypeId, DefaultTypeIdent) && saveDataPoints(element) &&
           saveStartTriggers(element) && saveTimingSettings(element) && saveErrorHandlingSettings(element) &&
           saveRecordedSettings(element) && cosySaveElement(element);
}

bool QvalTraceConfig::saveDataPoints(COSY* element) const {
    // The list's group comes before its entries. The result is ignored, since failure is normal
    // here when the group exists.
    cosyAddGroup(element, ConfigKey::DataPointList, nullptr);
    // The empty ones too, which wipe out a longer list.
    for (unsigned index = 0; index < MaxDataPoints; ++index) {
        const std::string key = NumberedKey(ConfigKey::DataPoint, index);
        if (!writeStringValue(element, key.c_str(), dataPoints[index].c_str())) return false;
    }
    return true;
}

bool QvalTraceConfig::saveStartTrigger(COSY* element, unsigned index) const {
    const auto key = [index](const char* member) { return NumberedKey(ConfigKey::Trigger, index, member); };
    const StartTrigger& trigger = startTriggers[index];
    // Taken once, because adding the group and setting its value must use the same text. A
    // condition that the map lacks is stored as "unknown".
    const char* const condition = MapEvents.textOf(trigger.condition, UnknownValue);
    cosyAddGroup(element, key("").c_str(), nullptr);
    cosyAddGroup(element, key(ConfigKey::TriggerCondition).c_str(), condition);
    return writeStringValue(element, key(ConfigKey::TriggerDataPoint).c_str(), trigger.dataPoint.c_str()) &&
           cosySetGroupValue(element, key(ConfigKey::TriggerCondition).c_str(), condition) &&
           writeIeeeValue(element, key(ConfigKey::TriggerWindow).c_str(), trigger.window) &&
           writeIeeeValue(element, key(ConfigKey::TriggerThreshold).c_str(), trigger.threshold);
}

bool QvalTraceConfig::saveStartTriggers(COSY* element) const {
    // Unused triggers are written too, so that an earlier one does not come back on the next load.
    // Both slots are spelled out, so a larger MaxStartTriggers needs a further call here, while
    // loading follows the constant.
    return saveStartTrigger(element, 0) && saveStartTrigger(element, 1);
}

bool QvalTraceConfig::saveTimingSettings(COSY* element) const {
    // Falls back on the first text of the map instead of "unknown", so what is stored is still the
    // text of a task class.
    const char* const taskClassText = MapTaskClass.textOf(taskClass, MapTaskClass.table.front().text);
    cosyAddGroup(element, ConfigKey::Timing, nullptr);
    cosyAddGroup(element, ConfigKey::TaskClass, taskClassText);
    return writeRealValue(element, ConfigKey::TotalRecordingTime, totalRecordingTime) &&
           writeRealValue(element, ConfigKey::TriggerOffsetTime, triggerOffsetTime) &&
           cosySetGroupValue(element, ConfigKey::TaskClass, taskClassText) &&
           writeRealValue(element, ConfigKey::PlcSampleTime, plcSampleTime) &&
           writeRealValue(element, ConfigKey::KorvexSampleTime, korvexSampleTime);
}

bool QvalTraceConfig::saveErrorHandlingSettings(COSY* element) const {
    cosyAddGroup(element, ConfigKey::ErrorHandling, nullptr);
    return writeStringValue(element, ConfigKey::ErrorReaction, MapErrorReaction.textOf(errorReaction, UnknownValue));
}

bool QvalTraceConfig::saveRecordedSettings(COSY* element) const {
    cosyAddGroup(element, ConfigKey::Recorded, nullptr);
    return writeStringValue(element, ConfigKey::RecordedDataName, recordedDataName.c_str());
}

}  // namespace QvTrace2
