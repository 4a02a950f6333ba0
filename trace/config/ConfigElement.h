// A trace configuration as an element of the configuration database: its place, its keys and the texts of its values.
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/config_database.h"
#include "trace/include/QvTraceTypes.h"
#include "trace/support/Text.h"

struct CosyCloser {
    void operator()(COSY* element) const { cosyCloseElement(element); }
};

/// Owns an open element.
using CosyElement = std::unique_ptr<COSY, CosyCloser>;

inline constexpr const char* TraceElementPath = "voskQuarvel/TraceCfg";
inline constexpr const char* TraceElementType = "tracecfg";

inline constexpr const char* COSY_STRING = "STRING";
inline constexpr const char* COSY_REAL = "REAL";
inline constexpr const char* COSY_LREAL = "LREAL";

namespace ConfigKey {

inline constexpr const char* TypeId = "voskQuarvelTypeID";

inline constexpr const char* DataPointList = "TrcDataPointList";
inline constexpr const char* DataPoint = "TrcDataPointList/TrcDataPoint[";  ///< Then a number from 1, and "]".

inline constexpr const char* Trigger = "TrcTriggerSettings/TrcTriggerCondition[";  ///< The same.
// Behind the key of a trigger.
inline constexpr const char* TriggerDataPoint = "/TrcTriggerDataPoint";
inline constexpr const char* TriggerCondition = "/TrcTriggerConditionSelection";
inline constexpr const char* TriggerWindow = "/TrcTriggerConditionSelection/TrcWindow";
inline constexpr const char* TriggerThreshold = "/TrcTriggerConditionSelection/TrcThreshold";

inline constexpr const char* Timing = "TrcTimingSettings";
inline constexpr const char* TaskClass = "TrcTimingSettings/TrcPVTaskClass";
inline constexpr const char* TotalRecordingTime = "TrcTimingSettings/TrcTotalRecordingTime";
inline constexpr const char* TriggerOffsetTime = "TrcTimingSettings/TrcTriggerOffsetTime";
inline constexpr const char* PlcSampleTime = "TrcTimingSettings/TrcPVTaskClass/TrcPLCSampleTime";
inline constexpr const char* KorvexSampleTime = "TrcTimingSettings/TrcKORVEXSampleTime";

inline constexpr const char* ErrorHandling = "TrcErrorHandlingSettings";
inline constexpr const char* ErrorReaction = "TrcErrorHandlingSettings/TrcErrorReactionSelection";

inline constexpr const char* Recorded = "TrcRecordedSettings";
inline constexpr const char* RecordedDataName = "TrcRecordedSettings/TrcRecordedDataName";

}  // namespace ConfigKey

// Enumerations

template <typename Enum>
struct EnumText {
    Enum value;
    const char* text;
};

/// Looks a table up in both directions.
template <typename Enum>
struct EnumTextMap {
    std::span<const EnumText<Enum>> table;

    const char* textOf(Enum value, const char* fallback) const {
        const auto found = std::ranges::find(table, value, &EnumText<Enum>::value);
        return found != table.end() ? found->text : fallback;
    }

    template <typename Equal = std::equal_to<std::string_view>>
    std::optional<Enum> valueOf(std::string_view text, Equal equal = {}) const {
        const auto found = std::ranges::find_if(table, [&](const auto& entry) { return equal(entry.text, text); });
        return found != table.end() ? std::optional(found->value) : std::nullopt;
    }
};

extern const EnumTextMap<QvTraceTriggerConditionEnum> MapEvents;
extern const EnumTextMap<QvTraceTaskClassEnum> MapTaskClass;
extern const EnumTextMap<QvTraceErrorReactionEnum> MapErrorReaction;

// Values. The readers leave `out` alone when they fail.

/// As %g with 6 significant digits for a float and 15 for a double, with a point whatever the locale.
std::string NumberText(float value);
std::string NumberText(double value);

/// As much of a property as fits into `buffer` before a terminator; empty when it cannot be read.
const char* ReadText(std::span<char> buffer, COSY* element, const char* key, const char* typeName = COSY_STRING);

/// A string property of any length.
bool readStringValue(std::string& out, COSY* element, const char* key);

/// Takes as much of the text as is a number. Without `typeName`, the property may have any type.
bool readIeeeValue(double& out, COSY* element, const char* key, const char* typeName = nullptr);

/// The same, but only when all of the text is a number.
bool ReadIeeeValue(double& out, COSY* element, const char* key, const char* typeName = nullptr);

bool writeStringValue(COSY* element, const char* key, const char* text);
bool writeRealValue(COSY* element, const char* key, float value);
bool writeIeeeValue(COSY* element, const char* key, double value);
