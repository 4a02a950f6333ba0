// The trace bridge: an object of another module that follows a trace object and may veto its changes.
// A bridge is written in C++; for C this header holds only the common types.
#pragma once

#include "trace/include/QvTraceTypes.h"

#ifdef __cplusplus

namespace Trace {

/// A start trigger.
struct Trigger {
    static constexpr uint8_t Held = 1;   ///< The condition held at the last evaluation.
    static constexpr uint8_t Armed = 2;  ///< It has been seen false since the recording was applied.

    QvTraceTriggerConditionEnum condition;
    double threshold;
    double window;
    uint8_t state;
};

}  // namespace Trace

/// The order of the virtual functions is shared with other modules. They are called in whichever task makes the
/// change; onStateChanged and onSetConfigParam also in a cyclic context.
class ITraceBridge {
public:
    /// What a bridge may ask its trace object, until the bridge is released.
    class Connector {
    public:
        virtual QvTraceRecorderStateEnum _getState() const = 0;
        virtual int32_t getApiVersion() const = 0;
        virtual bool _isActivated() const = 0;
        virtual bool _wasTraceStarted() const = 0;
        virtual bool _isTraceFinished() const = 0;
        virtual bool _hasTraceData() const = 0;

    protected:
        ~Connector() = default;

        /// The registered factory's bridge for this object, or null.
        ITraceBridge* tryCreateTraceBridge();
        static void FreeTraceBridge(ITraceBridge*& bridge);
    };

    using Factory = ITraceBridge* (*)(Connector& connector);

    virtual ~ITraceBridge() = default;

    /// The trace object is going; the last call.
    virtual int32_t release() = 0;
    /// `reported` is the report of a provider, or the force action, that led to `state`.
    virtual int32_t onStateChanged(int32_t state, int32_t reported) = 0;

    // A negative answer to setting, activating or adding refuses the operation and becomes its status.
    virtual int32_t onSetConfigParam(QvTraceConfigParamEnum id, float value) = 0;
    virtual int32_t onActivate() = 0;
    virtual int32_t onAddDataPoint(const char* name) = 0;
    virtual int32_t onRemoveDataPoint(const char* name) = 0;
    virtual int32_t onAddStartTrigger(const char* name, Trace::Trigger* trigger) = 0;
    virtual int32_t onRemoveStartTrigger(const char* name, const Trace::Trigger& trigger) = 0;
};

/// The factory is asked for every trace object made from now on. It replaces an earlier one; null removes that.
extern "C" void _im_RegisterQvTraceBridge(ITraceBridge::Factory factory);

#endif
