/*
 * Serves recorded values to front ends in three ways: as single members, through history iterators
 * that step from record to record, and through a method that copies many records into two arrays
 * at once. A trace object comes in through ExchangeTraceObject and hold; each read then calls
 * values() for a snapshot that keeps that object alive until the read ends. Iterators and the
 * array method share ReadValue, whose `time` is both the place to search from and the time found.
 */
#include "trace/qval/TraceHdaRecs.h"

#include <atomic>
#include <new>

#include "trace/qval/QvalNames.h"
#include "trace/qval/QvalValues.h"

namespace QvHdaRecs {
namespace {

constexpr const char* NamePrefix = "RecordedDataPointName";
constexpr const char* DataPrefix = "RecordedDataPoint";
constexpr const char* ArrayMethod = "GetRecordedDataArray";
constexpr const char* TriggerTime = "TriggerTime";

constexpr unsigned DeclaredValues = 32;
// Part of the declaration only: a call makes its arrays as long as its MaxReadCount, which may be
// up to LargestReadCount.
constexpr uint32_t DeclaredArrayLength = 8192;
// Has to fit in 16 bits, because getRecordedData stores the number of records read as a uint16_t.
constexpr uint64_t LargestReadCount = 16384;

// The arguments of the method.
enum Input { DataPointName, MaxReadCount, AboveTimestamp, InputCount };
// Both enumerations index the argument arrays in do_Invoke, so their order has to be that of the
// declarations in DeclareMembers.
enum Output { DataValues, TimeValues, OutputCount };

std::atomic<QvalImpl*> singleton;

int GetIdxOfDataPointName(const char* name) {
    return IndexInName(name, NamePrefix);
}

int GetIdxOfDataPointData(const char* name) {
    return IndexInName(name, DataPrefix);
}

/// Sets `time` to that of the record found, and `value`, unless that is null.
Status ReadValue(const std::optional<ValueHistory>& history, QVAL_READ_HDA_ACTION action, uint64_t& time,
                 double* value) {
    const Trace::SampleRecord* const record = history ? history->find(action, time) : nullptr;
    if (record == nullptr) return TRC_E_NO_MORE_VALUES;
    // Moving `time` to the record found lets a caller pass it in again and so walk through the
    // history.
    time = record->time;
    if (value == nullptr) return TRC_OK;
    const std::optional<double> number = history->valueIn(*record);
    if (!number) return TRC_E_INVALID_INSTANCE;
    *value = *number;
    return TRC_OK;
}

}  // namespace

/// Knows only the number of its value, so it follows the object from one recording to the next.
class QvalImpl::Iterator final : public AbstractBaseHdaIterator {
public:
    Iterator(const QvalImpl& object, uint32_t index) : object_(object), index_(index) {}

    Status do_ReadHdaValue(QVAL_READ_HDA_ACTION action, uint64_t& time, qval_var_container_t* out) override {
        // A fresh snapshot for each call: after an exchange, the same index is looked up in the
        // new recording, and the search goes on from the caller's time.
        const RecordedValues values = object_.values();
        double value = 0;
        const Status status =
            ReadValue(values.getBlockOfDataPoint(index_), action, time, out != nullptr ? &value : nullptr);
        if (out == nullptr) return status;
        // At the end of the history the caller gets an initialized value along with the status.
        if (status == TRC_E_NO_MORE_VALUES) qvalInitVariable(out);
        return Failed(status) ? status : SetValue(*out, value);
    }

private:
    // The iterator holds no reference count on the object, so it must not outlive it.
    const QvalImpl& object_;
    uint32_t index_;
};

void QvalImpl::DeclareMembers(QvalInterfaceType& type) {
    // Member names count from 1, up to 32. A value further on can still be read through the array
    // method by its recorded name.
    for (unsigned number = 1; number <= DeclaredValues; ++number) {
        type.add<QvalSimpleVariableType>(NamePrefix + std::to_string(number), IEC_STRING);
        type.add<QvalSimpleVariableType>(DataPrefix + std::to_string(number), IEC_LREAL).attributes.history = 1;
    }
    auto& method = type.add<QvalParametrizedMethodType>(ArrayMethod);
    method.add<QvalSimpleArgumentType>("DataPointName", IEC_STRING);
    method.add<QvalSimpleArgumentType>("MaxReadCount", IEC_UINT);
    method.add<QvalSimpleArgumentType>("AboveTimestamp", IEC_LINT);
    method.add<QvalSimpleArrayParamType>("DataValues", IEC_LREAL, DeclaredArrayLength);
    method.add<QvalSimpleArrayParamType>("TimeValues", IEC_ULINT, DeclaredArrayLength);
    type.add<QvalSimpleVariableType>(TriggerTime, IEC_LINT);
}

QvalImpl::QvalImpl(const char* instanceName) : AbstractBaseQvalInstance(instanceName, QvalTypeOfTraceHdaRecs) {
    // From here on ExchangeTraceObject finds the object; before that, it drops the trace it is
    // given.
    singleton = this;
}

QvalImpl::~QvalImpl() {
    singleton = nullptr;
}

void QvalImpl::hold(TraceRef trace) {
    const KX::Core::InterruptLock lock;
    trace_.swap(trace);  // The parameter, and with it the old reference, goes only after the lock.
}

RecordedValues QvalImpl::values() const {
    TraceRef trace;
    // Taking the reference under the lock keeps hold() from releasing the object between the look
    // at trace_ and the acquire. The lock ends with this statement, before RecordedValues is
    // built.
    if (const KX::Core::InterruptLock lock; trace_) {
        trace_->acquire();
        trace.reset(trace_.get());
    }
    return RecordedValues(std::move(trace));
}

intptr_t QvalImpl::do_InternalCmd(uint32_t command, va_list arguments) {
    // Only this command has its argument taken from the list; for others the base class gets the
    // list unread.
    const char* const member = command == QVAL_CMD_MEMBER_KIND ? va_arg(arguments, const char*) : nullptr;
    if (IsEmpty(member)) return AbstractBaseQvalInstance::do_InternalCmd(command, arguments);
    return GetIdxOfDataPointData(member) >= 0 ? QVAL_MEMBER_HISTORY : QVAL_MEMBER_PLAIN;
}

Status QvalImpl::do_GetVal(const char* member, qval_var_container_t& out) const {
    if (ViewOf(member) == TriggerTime) return SetValue(out, values().triggerTime());
    const int index = GetIdxOfDataPointName(member);
    // The snapshot is a temporary that lives to the end of the full expression, so the trace is
    // still held while SetValue reads the name. An index beyond the last value gives an empty
    // text, not an error.
    return index >= 0 ? SetValue(out, values().findDataPointName(index)) : TRC_E_UNKNOWN_MEMBER;
}

Status QvalImpl::createHdaIterator(const char* member, qval_hda_iter_base_t*& out) {
    out = nullptr;
    if (IsEmpty(member)) return TRC_E_BAD_ARGS;
    const int index = GetIdxOfDataPointData(member);
    if (index < 0) return TRC_E_UNKNOWN_MEMBER;
    // Whether the recording has such a value is not asked here; without one, each read answers
    // TRC_E_NO_MORE_VALUES.
    out = new (std::nothrow) Iterator(*this, index);
    return out != nullptr ? TRC_OK : TRC_E_NO_MEMORY;
}

Status QvalImpl::do_Invoke(const char* method, int nIn, const qval_var_container_t* in, int nOut,
                           qval_var_container_t* out) {
    if (ViewOf(method) != ArrayMethod) return TRC_E_UNKNOWN_METHOD;
    // The counts are tested first, so that `in` is not indexed beyond its end. Additional inputs
    // are ignored, but the outputs must be exactly two.
    if (nIn < InputCount || nOut != OutputCount || !IsScalar(in[MaxReadCount])) return TRC_E_BAD_ARGS;
    const auto count = NumberOf<uint64_t>(in[MaxReadCount]);
    const char* const dataPoint = TextOf(in[DataPointName]);
    // The range is tested on all 64 bits, before the cast: 4294967297 would otherwise pass as 1. A
    // count of 0 would make empty arrays, which getRecordedData takes for a failed allocation.
    if (count == 0 || count > LargestReadCount || IsEmpty(dataPoint)) return TRC_E_BAD_ARGS;
    return getRecordedData(dataPoint, static_cast<uint32_t>(count), NumberOf<uint64_t>(in[AboveTimestamp]),
                           out[DataValues], out[TimeValues]);
}

Status QvalImpl::getRecordedData(const char* dataPoint, uint32_t count, uint64_t above,
                                 qval_var_container_t& dataValues, qval_var_container_t& timeValues) const {
    // One snapshot serves the whole call, so the index found by name and the records read belong
    // to the same recording. It must outlive `history`, which refers to one of its blocks.
    const RecordedValues recorded = values();
    // A numbered member name takes precedence over a recorded value's own name.
    int index = GetIdxOfDataPointData(dataPoint);
    if (index < 0) index = recorded.findDataPointAbsIndex(dataPoint);
    if (index < 0) return TRC_E_UNKNOWN_MEMBER;

    const std::span<double> data = MakeArray<double>(dataValues, IEC_LREAL, count);
    if (data.empty()) return TRC_E_VALUE_ALLOC;
    const std::span<uint64_t> times = MakeArray<uint64_t>(timeValues, IEC_ULINT, count);
    if (times.empty()) return TRC_E_VALUE_ALLOC;

    const std::optional<ValueHistory> history = recorded.getBlockOfDataPoint(index);
    // ReadValue moves `above` to each record's time, which is stored and is the start of the next
    // search. With times 10, 20, 30, `above` 10 and `count` 4, it reads 20 and 30, finds nothing
    // more, cuts both arrays to 2 and returns TRC_OK. With `above` 30 nothing is read, and the
    // status is TRC_E_NO_MORE_VALUES.
    for (uint32_t read = 0; read < count; ++read) {
        const Status status = ReadValue(history, QVAL_HDA_NEXT, above, &data[read]);
        if (status == TRC_E_NO_MORE_VALUES) {
            dataValues.count = timeValues.count = static_cast<uint16_t>(read);
            return read != 0 ? TRC_OK : status;
        }
        if (Failed(status)) return status;
        times[read] = above;
    }
    return TRC_OK;
}

qval_instance_base_t* GetSingleton() {
    static QvalImpl object("NewTraceRecord");
    return &object;
}

void ExchangeTraceObject(TraceConfig* trace) {
    QvalImpl* const object = singleton;
    if (object == nullptr) return;
    // This reference is handed to the TraceRef, and through hold() to the object, which releases
    // it at a later exchange.
    if (trace != nullptr) trace->acquire();
    object->hold(TraceRef(trace));
}

}  // namespace QvHdaRecs
