// The configuration of the component object "NewTraceConfig", as it is kept in memory and stored.
#pragma once

#include <array>
#include <string>

#include "platform/config_database.h"
#include "trace/include/QvTraceTypes.h"

namespace QvTrace2 {

/// Belongs to its user; takes no lock. Times are seconds.
class QvalTraceConfig {
public:
    static constexpr const char* ElementName = "NewTraceConfig";
    static constexpr const char* DefaultTypeIdent = "TraceCfg";
    static constexpr const char* DefaultDataName = "RecordedData";
    static constexpr unsigned MaxDataPoints = 32;
    static constexpr unsigned MaxStartTriggers = 2;

    struct StartTrigger {
        QvTraceTriggerConditionEnum condition = IN_WINDOW;
        double threshold = 0;
        double window = 0;
        std::string dataPoint;

        bool inUse() const { return !dataPoint.empty(); }
    };

    /// The defaults, with what the element holds in their place.
    static QvalTraceConfig Stored();

    /// Takes over what the element holds. What is missing or cannot be read stays as it is.
    void load();
    /// Creates the element if need be.
    [[nodiscard]] bool save() const;

    std::string typeIdent = DefaultTypeIdent;
    std::array<std::string, MaxDataPoints> dataPoints;  ///< The empty ones come last.
    float totalRecordingTime = 5;
    float triggerOffsetTime = 0;
    float korvexSampleTime = 0.0004F;
    QvTraceTaskClassEnum taskClass = TrcCyclic_1;
    float plcSampleTime = 0;
    std::array<StartTrigger, MaxStartTriggers> startTriggers;
    QvTraceErrorReactionEnum errorReaction = TrcarCONTINUE;
    std::string recordedDataName = DefaultDataName;

private:
    // Indexes count from 0.

    static bool loadDataPoint(std::string& out, COSY* element, unsigned index);
    void loadDataPoints(COSY* element);
    void loadStartTrigger(COSY* element, unsigned index);
    void loadStartTriggers(COSY* element);
    void loadTimingSettings(COSY* element);
    void loadErrorHandlingSettings(COSY* element);
    void loadRecordedSettings(COSY* element);

    bool saveDataPoints(COSY* element) const;
    bool saveStartTrigger(COSY* element, unsigned index) const;
    bool saveStartTriggers(COSY* element) const;
    bool saveTimingSettings(COSY* element) const;
    bool saveErrorHandlingSettings(COSY* element) const;
    bool saveRecordedSettings(COSY* element) const;
};

}  // namespace QvTrace2
