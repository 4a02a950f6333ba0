// The component object "NewTraceConfig": one trace configuration that front ends edit, store, run and export.
// QvalTrace2.cpp has its members and properties, QvalTrace2Methods.cpp its methods, QvalTrace2Export.cpp "SaveData".
#pragma once

#include <atomic>
#include <span>

#include "trace/qval/EmbeddedBlocks.h"
#include "trace/qval/EventLists.h"
#include "trace/qval/QvalInstance.h"
#include "trace/qval/QvalNames.h"
#include "trace/qval/QvalValues.h"
#include "trace/support/Mutex.h"

extern const QvalInterfaceType QvalTypeOfQvTrace;

namespace QvTrace2 {

/// Every edit is made twice: on the trace object, and in the working copy of the configuration, which the properties
/// show and "SaveTraceConfig" stores.
class QvalImpl final : public AbstractBaseQvalInstance {
public:
    struct Property;
    struct Method;

    struct DispatchingHelper {
        DispatchingHelper();

        QvalNameMap<Property> properties;
        QvalNameMap<Method> methods;
    };
    static const DispatchingHelper Dispatcher;

    static void DeclareMembers(QvalInterfaceType& type);

    /// Starts with the stored configuration.
    explicit QvalImpl(const char* instanceName);
    ~QvalImpl() override;

    Status do_Invoke(const char* method, int nIn, const qval_var_container_t* in, int nOut,
                     qval_var_container_t* out) override;
    Status do_GetVal(const char* member, qval_var_container_t& out) const override;
    Status do_SetVal(const char* member, const qval_var_container_t& in) override;

private:
    using Container = qval_var_container_t;
    using StartTrigger = QvalTraceConfig::StartTrigger;
    struct Export;

    static const Property Properties[];
    static const Method Methods[];
    static const Property EventLists[];

    static void LogOutcome(const char* method, Status status);

    // The entries of other tasks, which take the lock.

    static int32_t ytnotConfigLoad(const YtNotification* info, void* object);
    static void _BkgndExportCsv(void* parameters, RtkIdent started);

    // Everything from here on runs with the lock held.

    Status getTraceStatus(Container& out) const;
    Status getTriggerTime(Container& out) const;
    Status getPlcCycleTime(Container& out) const;
    Status getCurrentTrcConfig(Container& out) const;
    template <auto Field>
    Status getSetting(Container& out) const;
    template <unsigned Slot, auto Field>
    Status getOfTrigger(Container& out) const;
    template <EventColumn Column>
    Status getEvents(Container& out) const;

    Status setVarIsDenied(const Container& in);
    Status setPlcTaskClass(const Container& in);
    Status setRecordedDataName(const Container& in);
    Status setErrorReaction(const Container& in);
    template <QvTraceConfigParamEnum Id, float QvalTraceConfig::*Field>
    Status setTime(const Container& in);

    Status addDataPoint(QvalArguments arguments);
    Status removeDataPoint(QvalArguments arguments);
    Status setStartTrigger(QvalArguments arguments);
    Status removeStartTrigger(QvalArguments arguments);
    Status removeStartTrigger1(QvalArguments /*none*/) { return removeTrigger(config_.startTriggers[0], nullptr); }
    Status removeStartTrigger2(QvalArguments /*none*/) { return removeTrigger(config_.startTriggers[1], nullptr); }
    Status activate(QvalArguments /*none*/);
    Status forceStart(QvalArguments /*none*/) { return blocks_.forceStart(); }
    Status forceStop(QvalArguments /*none*/) { return blocks_.forceStop(); }
    Status reset(QvalArguments /*none*/);
    Status saveTraceConfig(QvalArguments /*none*/) { return config_.save() ? TRC_OK : TRC_E_UNEXPECTED; }
    Status saveData(QvalArguments arguments);

    /// Hands the working copy to a new trace object, and keeps of the numbers what that has made of them.
    void setConfiguration();
    Status applyTaskClass();
    /// By value, since it may come from the slot that is cleared. `passedName` is only for the logbook.
    Status removeTrigger(StartTrigger trigger, const char* passedName);
    std::span<std::string> usedDataPoints();

    /// One call at a time. Not the trace mutex: "Activate" waits for cyclic programs that need that. Taken before it.
    mutable KX::Core::Mutex lock_;
    mutable EmbeddedBlocks blocks_;  ///< Even a read calls them.
    QvalTraceConfig config_ = QvalTraceConfig::Stored();
    std::atomic<bool> exporting_ = false;  ///< Set by "SaveData", cleared by its writer task.
    YtHookHandle hook_ = 0;
};

/// Makes the object at the first call.
qval_instance_base_t* GetSingleton();

}  // namespace QvTrace2
