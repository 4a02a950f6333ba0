// The function blocks through which "NewTraceConfig" makes, configures and runs its trace object, as a PLC program
// would.
#pragma once

#include "trace/config/QvalTraceConfig.h"
#include "trace/engine/TraceConfig.h"
#include "trace/include/QvTrace.h"

namespace QvTrace2 {

/// For one task at a time. Outside a cyclic context, a block's job is done when its call returns.
class EmbeddedBlocks {
public:
    /// Calls the two lasting blocks. With `execute` there is a trace object; without, it is let go.
    void updateFunctionBlocks(bool execute);
    /// Brings the recorder's outputs up to date.
    void refresh() { updateFunctionBlocks(create_.Execute != 0); }

    /// Null while there is none.
    TraceRef trace() const { return TraceConfig::FromIdent(create_.Ident); }
    bool hasTrace() const { return create_.Done; }
    const QvTraceRecorderType& recorder() const { return recorder_; }

    // These make the trace object if there is none.

    /// `value` becomes what the trace object has afterwards, or 0 when it has no such value.
    Status setConfigParameter(QvTraceConfigParamEnum id, float& value);
    Status addDataPoint(const char* name);
    Status setStartTrigger(const QvalTraceConfig::StartTrigger& trigger);

    // The recorder's inputs. They stay set until `reset`.

    Status enable();
    Status forceStart() { return force(true); }
    Status forceStop() { return force(false); }
    /// Also lets the trace object go.
    void reset();

private:
    template <typename Block>
    Status runOnce(void (*function)(Block*), Block& block);
    Status force(bool start);

    QvTraceConfigCreateType create_{};
    QvTraceRecorderType recorder_{};
};

}  // namespace QvTrace2
