// The component object "NewTraceRecord", through which front ends read what "NewTraceConfig" has recorded.
#pragma once

#include "trace/qval/QvalInstance.h"
#include "trace/qval/RecordedValues.h"

extern const QvalInterfaceType QvalTypeOfTraceHdaRecs;

namespace QvHdaRecs {

/// Every operation works on the RecordedValues that it takes at its start, so none needs a lock.
class QvalImpl final : public AbstractBaseQvalInstance {
public:
    static void DeclareMembers(QvalInterfaceType& type);

    explicit QvalImpl(const char* instanceName);
    ~QvalImpl() override;

    intptr_t do_InternalCmd(uint32_t command, va_list arguments) override;
    Status do_Invoke(const char* method, int nIn, const qval_var_container_t* in, int nOut,
                     qval_var_container_t* out) override;
    Status do_GetVal(const char* member, qval_var_container_t& out) const override;
    Status createHdaIterator(const char* member, qval_hda_iter_base_t*& out) override;

    /// Shows this trace object from now on; the one before is released.
    void hold(TraceRef trace);

private:
    class Iterator;

    RecordedValues values() const;
    Status getRecordedData(const char* dataPoint, uint32_t count, uint64_t above, qval_var_container_t& dataValues,
                           qval_var_container_t& timeValues) const;

    TraceRef trace_;  ///< Under the interrupt lock.
};

/// Makes the object at the first call.
qval_instance_base_t* GetSingleton();

/// The object takes a reference to `trace`, which may be null. Does nothing while there is no object.
void ExchangeTraceObject(TraceConfig* trace);

}  // namespace QvHdaRecs
