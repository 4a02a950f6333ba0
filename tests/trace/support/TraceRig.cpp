/*
 * Calls the trace library's blocks the way a PLC program would, on a simulated controller, and
 * turns their outputs into plain values that a test can compare. Library calls go through the
 * module that open or load has mapped, so one of these comes first. Short configuration steps pass
 * a temporary instance to execute, while instances that the library or a cyclic program needs for
 * longer stay in the rig. A recording runs from configure through activate and forceStart to
 * await, and readAll then collects its records.
 */
#include "tests/trace/support/TraceRig.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim/services/component_service.h"
#include "sim/services/config_database.h"
#include "sim/services/service_registry.h"

namespace test {
namespace {

// Copies the bytes instead of casting the pointer, so the address needs no particular alignment. A
// 64-bit integer beyond 2^53 may be rounded on its way to double.
template <typename T>
double read(const void* address) {
    T value;
    std::memcpy(&value, address, sizeof value);
    return static_cast<double>(value);
}

// Dereferences pValue unchecked for the listed types, so the caller has to sort out null pointers
// first.
double numberOf(const QvTraceRecordValueType& value) {
    switch (value.DataType) {
        case IEC_BOOL:
        case IEC_USINT: return read<uint8_t>(value.pValue);
        case IEC_SINT: return read<int8_t>(value.pValue);
        case IEC_INT: return read<int16_t>(value.pValue);
        case IEC_UINT: return read<uint16_t>(value.pValue);
        case IEC_DINT: return read<int32_t>(value.pValue);
        case IEC_UDINT: return read<uint32_t>(value.pValue);
        case IEC_LINT: return read<int64_t>(value.pValue);
        case IEC_ULINT: return read<uint64_t>(value.pValue);
        case IEC_REAL: return read<float>(value.pValue);
        case IEC_LREAL: return read<double>(value.pValue);
        default: return NAN;
    }
}

// Appends the values, so it can be called repeatedly for a record that arrives in portions. The
// times are simply overwritten by each portion.
void addValues(Record& record, const QvTraceDataReadRecordsType& reader) {
    record.relativeTime = reader.RelativeTime;
    record.siosTime = reader.SiosTimeUsec;
    // The 64-bit factor keeps the product from overflowing 32 bits. With 2 seconds and 5999
    // nanoseconds the sum is 2000005, as the division drops the remaining 999 nanoseconds.
    record.epochUsecs = reader.EpochSeconds * int64_t{1'000'000} + reader.EpochNanoseconds / 1000;
    for (const QvTraceRecordValueType& value : reader.Values) {
        // The first null pointer ends the list; slots behind it are not looked at.
        if (value.pValue == nullptr) break;
        record.names.emplace_back(value.Name);
        record.types.push_back(value.DataType);
        record.values.push_back(numberOf(value));
    }
}

}  // namespace

// Throws std::out_of_range when a record has no value at this index, so a short record cannot go
// unnoticed.
std::vector<double> column(const std::vector<Record>& records, size_t index) {
    std::vector<double> values;
    for (const Record& record : records) values.push_back(record.values.at(index));
    return values;
}

std::vector<int> millisecondsOf(const std::vector<Record>& records) {
    std::vector<int> times;
    // Rounding matters because the seconds are rarely exact in binary: 0.0299999 gives 30 here,
    // where a bare cast would give 29.
    for (const Record& record : records) times.push_back(static_cast<int>(std::lround(record.relativeTime * 1000)));
    return times;
}

TraceRig::TraceRig(const sim::Config& config) : controller(config) {
    files().add_device(Device);
}

sim::Module& TraceRig::open() {
    module_ = &controller.open(sim::kTraceModule);
    programsRun_ = true;
    return *module_;
}

sim::Module& TraceRig::load() {
    module_ = &controller.load(sim::kTraceModule);
    programsRun_ = true;
    controller.run_for(5ms);
    return *module_;
}

void TraceRig::unload() {
    // Has to precede the unload: the programs stay registered with the controller, and their
    // bodies may call into library code that is about to disappear.
    programsRun_ = false;
    module().unload();
    EXPECT_EQ(controller.heap().blocks(), 0U) << controller.heap().describe();
    EXPECT_THAT(controller.kernel_objects(), testing::IsEmpty());
    EXPECT_EQ(files().open_files(), 0U);
    EXPECT_EQ(controller.service<sim::ConfigDatabase>().open_elements(), 0U);
    EXPECT_EQ(controller.service<sim::ConfigDatabase>().hooks(), 0U);
    EXPECT_EQ(controller.service<sim::ComponentService>().blocks(), 0U);
    EXPECT_THAT(controller.service<sim::ServiceRegistry>().services(), testing::IsEmpty());
    // An attachment that is left means that some cypAttach was never matched by a cypDetach.
    for (const sim::ProgramInfo& program : controller.programs()) EXPECT_EQ(program.attachments, 0U) << program.name;
}

// The program may capture the count by reference because variable keeps it in the rig, not on this
// stack.
int32_t& TraceRig::counter(const std::string& name, uint32_t taskClass) {
    int32_t& count = variable<int32_t>(name);
    everyCycle([&count] { ++count; }, taskClass);
    return count;
}

CypHandle TraceRig::everyCycle(std::function<void()> body, uint32_t taskClass) {
    // Remembers the module that is current now. A program added under one module stays silent once
    // a different one is loaded, as its function pointers belong to the old one; a program added
    // before any module was loaded runs with each of them.
    return controller.add_program(taskClass, [this, owner = module_, body = std::move(body)] {
        if (programsRun_ && (owner == nullptr || owner == module_)) body();
    });
}

// Throws after 60 simulated seconds, so that the caller never goes on with the outputs of an
// unfinished block.
void TraceRig::runUntil(const std::function<bool()>& step) {
    if (!controller.cycle_until(1, step, 60s)) throw std::runtime_error("a block stays busy");
}

uint32_t TraceRig::create() {
    // The instance stays in the rig with Execute raised, which is what keeps the trace object
    // held. A deque leaves references to its earlier elements valid when another one is added.
    QvTraceConfigCreateType& instance = creators_.emplace_back(QvTraceConfigCreateType{.Execute = 1});
    runUntil([&] {
        QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&instance);
        // An error ends the wait as well and is not reported here; the caller just gets the Ident
        // that the block left.
        return instance.Done || instance.Error;
    });
    return instance.Ident;
}

void TraceRig::dispose(uint32_t ident) {
    // The ident must come from create and still be in creators_, since the search result is
    // dereferenced without a check.
    QvTraceConfigCreateType& instance = *std::ranges::find(creators_, ident, &QvTraceConfigCreateType::Ident);
    instance.Execute = 0;
    controller.call_in(1, [&] { QVTRACE_EXPORT(*this, QvTraceConfigCreate)(&instance); });
    controller.run_for(10ms);
}

Code TraceRig::setTiming(uint32_t ident, float total, float offset) {
    QvTraceConfigSetTimingType instance{.Ident = ident, .TotalRecordingTime = total, .TriggerOffsetTime = offset};
    return execute(QVTRACE_EXPORT(*this, QvTraceConfigSetTiming), instance);
}

Code TraceRig::setParameter(uint32_t ident, int32_t parameter, float value) {
    QvTraceConfigOptionalParameterType instance{
        .Ident = ident, .Parameter = QvTraceConfigParamEnum{parameter}, .Value = value};
    return execute(QVTRACE_EXPORT(*this, QvTraceConfigOptionalParameter), instance);
}

Code TraceRig::addDataPoint(uint32_t ident, const std::string& name) {
    QvTraceConfigAddDataPointType instance{.Ident = ident};
    setText(instance.DataPointName, name);
    return execute(QVTRACE_EXPORT(*this, QvTraceConfigAddDataPoint), instance);
}

// The condition is a plain number, so a test can also pass one that has no enumerator.
Code TraceRig::addTrigger(uint32_t ident, const std::string& name, int32_t condition, double threshold, double window) {
    QvTraceConfigAddStartTriggerExtType instance{
        .Ident = ident, .Condition = QvTraceTriggerConditionEnum{condition}, .Threshold = threshold, .Window = window};
    setText(instance.DataPointName, name);
    return execute(QVTRACE_EXPORT(*this, QvTraceConfigAddStartTriggerExt), instance);
}

Code TraceRig::saveCsv(uint32_t ident, const std::string& file, char separator, char decimalMark) {
    QvTraceDataSaveCsvType instance{.Ident = ident, .ColumnSeparator = {separator}, .DecimalMark = {decimalMark}};
    setText(instance.DeviceName, Device);
    setText(instance.FileName, file);
    return execute(QVTRACE_EXPORT(*this, QvTraceDataSaveCsv), instance);
}

// Calls the block directly instead of through runUntil, so it counts on Done after a single call.
// If Done is missing, reading ends and the records gathered so far are returned.
std::vector<Record> TraceRig::readAll(uint32_t ident) {
    constexpr uint32_t ValueNumber = 0x3FF;
    auto* const block = QVTRACE_EXPORT(*this, QvTraceDataReadRecords);
    QvTraceDataReadRecordsType reader{.Ident = ident};
    std::vector<Record> records;
    while (!reader.EndOfData) {
        // Must be taken before the call, which moves the cursor on. Nonzero low ten bits mean that
        // the last record still has values to come: 0x400 masks to 0 and starts a new record,
        // 0x40A masks to 10 and continues the last one.
        const bool continued = (reader.Cursor & ValueNumber) != 0;
        reader.Execute = 1;
        block(&reader);
        if (!reader.Done) break;
        addValues(continued ? records.back() : records.emplace_back(), reader);
        // A call with Execute low separates two reads; the cursor stays in the instance, so the
        // next one carries on from there.
        reader.Execute = 0;
        block(&reader);
    }
    return records;
}

uint32_t TraceRig::configure(const std::vector<std::string>& dataPoints, float total, float offset) {
    const uint32_t ident = create();
    // A refusal fails the test but does not end it, so the remaining steps still run and the ident
    // is returned.
    for (const std::string& name : dataPoints) EXPECT_EQ(addDataPoint(ident, name), 0U) << name;
    EXPECT_EQ(setTiming(ident, total, offset), 0U);
    return ident;
}

QvTraceRecorderType& TraceRig::activate(uint32_t ident) {
    // The cyclic program below refers to the recorder long after this method has returned, so it
    // cannot be a local variable.
    QvTraceRecorderType& recorder = keep(QvTraceRecorderType{.Ident = ident, .Enable = 1});
    everyCycle([&recorder, block = QVTRACE_EXPORT(*this, QvTraceRecorder)] { block(&recorder); });
    // Error ends the wait too, so a test that needs a running recorder has to look at Active
    // itself.
    controller.await([&] { return recorder.Active || recorder.Error; });
    return recorder;
}

void TraceRig::disable(QvTraceRecorderType& recorder) {
    // The cyclic program from activate goes on calling the recorder, and that is how it gets to
    // see the lowered input.
    recorder.Enable = 0;
    controller.run_for(10ms);
}

void TraceRig::await(const QvTraceRecorderType& recorder, QvTraceRecorderStateEnum state) {
    // The limit is simulated time. Missing the state is a nonfatal failure, so the caller
    // continues.
    EXPECT_TRUE(controller.run_until([&] { return recorder.State == state; }, 100s))
        << "state " << recorder.State << " instead of " << state;
}

void TraceRig::forceStart(QvTraceRecorderType& recorder) {
    await(recorder, WAIT_START_TRIGGER);
    recorder.ForceStart = 1;
    // The recorder sees its inputs only when its program runs, so ForceStart stays up until the
    // effect shows. Lowered at once, it could go unseen.
    controller.await([&] { return !recorder.WaitingForTrigger; });
    recorder.ForceStart = 0;
}

// The recorder is still enabled on return, and its data can be read until the caller disables it.
QvTraceRecorderType& TraceRig::record(uint32_t ident) {
    QvTraceRecorderType& recorder = activate(ident);
    forceStart(recorder);
    await(recorder, DATA_AVAILABLE);
    return recorder;
}

std::vector<sim::LogEntry> TraceRig::logged(Code id) {
    auto& logbooks = controller.service<sim::Logbooks>();
    std::vector<sim::LogEntry> entries;
    // Without the logbook the answer is an empty list, and the lookup by name below is not
    // reached.
    if (logbooks.handle_of("$diag") == 0) return entries;
    std::ranges::copy_if(logbooks.at("$diag").entries, std::back_inserter(entries),
                         [id](const sim::LogEntry& entry) { return code(entry.event_id) == id; });
    return entries;
}

std::vector<std::string> TraceRig::loggedTexts(Code id) {
    std::vector<std::string> texts;
    for (const sim::LogEntry& entry : logged(id)) texts.push_back(entry.text());
    return texts;
}

std::vector<sim::ProgramInfo> TraceRig::dynamicPrograms() const {
    std::vector<sim::ProgramInfo> programs = controller.programs();
    std::erase_if(programs, [](const sim::ProgramInfo& program) { return !program.dynamic; });
    return programs;
}

}  // namespace test
