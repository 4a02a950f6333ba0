#include "trace/qval/EmbeddedBlocks.h"

#include <type_traits>

#include "trace/support/System.h"
#include "trace/support/Text.h"

namespace QvTrace2 {

void EmbeddedBlocks::updateFunctionBlocks(bool execute) {
    create_.Execute = execute;
    QvTraceConfigCreate(&create_);
    recorder_.Ident = create_.Ident;
    if (recorder_.Enable != 0) recorder_.Enable = execute && create_.Done;
    QvTraceRecorder(&recorder_);
}

template <typename Block>
Status EmbeddedBlocks::runOnce(void (*function)(Block*), Block& block) {
    // A job that is queued for a cyclic caller would outlive its block, which is on the stack.
    constexpr bool Synchronous = std::is_same_v<Block, QvTraceConfigOptionalParameterType>;
    if (!Synchronous && InCyclicContext()) return TRC_E_INVALID_STATE;

    if (!create_.Done || (recorder_.Enable != 0) != recorder_.Active) updateFunctionBlocks(true);
    block.Ident = create_.Ident;
    block.Execute = 1;
    function(&block);
    return block.StatusID;
}

Status EmbeddedBlocks::setConfigParameter(QvTraceConfigParamEnum id, float& value) {
    QvTraceConfigOptionalParameterType block{.Parameter = id, .Value = value};
    const Status status = runOnce(QvTraceConfigOptionalParameter, block);
    const TraceRef object = trace();
    if (!object || !object->getConfigParam(id, value)) value = 0;
    return status;
}

Status EmbeddedBlocks::addDataPoint(const char* name) {
    QvTraceConfigAddDataPointType block{};
    CopyText(block.DataPointName, name);
    return runOnce(QvTraceConfigAddDataPoint, block);
}

Status EmbeddedBlocks::setStartTrigger(const QvalTraceConfig::StartTrigger& trigger) {
    QvTraceConfigAddStartTriggerExtType block{
        .Condition = trigger.condition, .Threshold = trigger.threshold, .Window = trigger.window};
    CopyText(block.DataPointName, trigger.dataPoint);
    return runOnce(QvTraceConfigAddStartTriggerExt, block);
}

Status EmbeddedBlocks::enable() {
    recorder_.Enable = 1;
    updateFunctionBlocks(true);
    return recorder_.StatusID;
}

Status EmbeddedBlocks::force(bool start) {
    refresh();
    const bool waiting = start ? recorder_.WaitingForTrigger : recorder_.WaitingForStop;
    if (!recorder_.Active || !waiting) return TRC_E_INVALID_STATE;
    recorder_.ForceStart = start;
    recorder_.ForceStop = !start;
    updateFunctionBlocks(true);
    return recorder_.StatusID;
}

void EmbeddedBlocks::reset() {
    updateFunctionBlocks(false);
    recorder_.ForceStart = 0;
    recorder_.ForceStop = 0;
}

}  // namespace QvTrace2
