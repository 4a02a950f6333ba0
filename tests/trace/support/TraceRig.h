// The real trace recorder on a stand-in controller, used as a PLC program would use it.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/kernel/controller.h"
#include "sim/services/files.h"
#include "sim/services/logbook.h"
#include "sim/services/variables.h"
#include "trace/include/QvTrace.h"
#include "trace/include/QvTraceBridge.h"
#include "trace/include/QvTraceDynDp.h"

/// An export of the loaded library, as in `QVTRACE_EXPORT(rig, QvTraceRecorder)(&instance)`.
#define QVTRACE_EXPORT(rig, name) (rig).module().template function<decltype(::name)>(#name)

namespace test {

using namespace std::chrono_literals;

/// A status as it is written down: 0x81600005.
using Code = uint32_t;

inline Code code(int32_t status) {
    return static_cast<Code>(status);
}

/// What QvTraceDataReadRecords has delivered of one record.
struct Record {
    double relativeTime;
    uint32_t siosTime;
    int64_t epochUsecs;
    std::vector<std::string> names;
    std::vector<int> types;
    std::vector<double> values;  ///< Not-a-number for a type that is not a number.
};

/// Value `index` of every record.
std::vector<double> column(const std::vector<Record>& records, size_t index = 0);

/// The relative times, in whole milliseconds.
std::vector<int> millisecondsOf(const std::vector<Record>& records);

template <size_t Size>
void setText(char (&field)[Size], std::string_view text) {
    field[text.copy(field, Size - 1)] = '\0';
}

class TraceRig {
public:
    /// The file device that every rig has.
    static constexpr const char* Device = "USER";

    /// The library is not loaded yet, so that the controller can be prepared first.
    explicit TraceRig(const sim::Config& config = {});
    ~TraceRig() { controller.power_off(); }

    sim::Controller controller;

    /// Maps the library; `load` also calls INIT and lets the background task start.
    sim::Module& open();
    sim::Module& load();
    sim::Module& module() { return *module_; }

    /// Stops the rig's programs, unloads the library and expects nothing of it to be left.
    void unload();

    // The PLC side

    /// A process variable that lives as long as the rig.
    template <typename T>
    T& variable(const std::string& name, T value = {}) {
        T& stored = keep(value);
        variables().add(name, stored);
        return stored;
    }

    /// A DINT that counts the cycles of the class: 1 in the next one.
    int32_t& counter(const std::string& name, uint32_t taskClass = 1);

    /// A PLC program that runs until the library is unloaded.
    CypHandle everyCycle(std::function<void()> body, uint32_t taskClass = 1);

    /// A copy that lives as long as the rig, for what the library still refers to when a test's body has ended.
    template <typename T>
    T& keep(T value) {
        const auto stored = std::make_shared<T>(std::move(value));
        kept_.push_back(stored);
        return *stored;
    }

    /// Raises Execute in a program of task class 1, waits for the result, and lowers Execute again. The instance keeps
    /// its other outputs.
    template <typename Block>
    Code execute(void (*block)(Block*), Block& instance) {
        Code status = 0;
        instance.Execute = 1;
        runUntil([&] {
            block(&instance);
            if (instance.Execute == 0) return true;
            status = code(instance.StatusID);
            instance.Execute = instance.Busy ? 1 : 0;
            return false;
        });
        return status;
    }

    // The blocks, each run by `execute`.

    /// A new trace object, held until `dispose`.
    uint32_t create();
    void dispose(uint32_t ident);
    Code setTiming(uint32_t ident, float total, float offset = 0);
    Code setParameter(uint32_t ident, int32_t parameter, float value);
    Code addDataPoint(uint32_t ident, const std::string& name);
    Code addTrigger(uint32_t ident, const std::string& name, int32_t condition, double threshold, double window = 0);
    Code saveCsv(uint32_t ident, const std::string& file, char separator = ',', char decimalMark = '.');
    /// Every record, with all its values.
    std::vector<Record> readAll(uint32_t ident);

    /// A new trace object with these data points and this timing, all of which must be accepted.
    uint32_t configure(const std::vector<std::string>& dataPoints, float total, float offset = 0);

    /// Enables a recorder that is called in every cycle of task class 1, and waits for Active or Error.
    QvTraceRecorderType& activate(uint32_t ident);
    /// Lowers Enable and lets the release take effect.
    void disable(QvTraceRecorderType& recorder);
    /// Fails the test unless the recorder comes to show this state.
    void await(const QvTraceRecorderType& recorder, QvTraceRecorderStateEnum state);
    /// Waits until the recorder waits for its trigger, and forces that.
    void forceStart(QvTraceRecorderType& recorder);
    /// Activates, forces the start, and waits for the data.
    QvTraceRecorderType& record(uint32_t ident);

    // Looking on

    sim::Variables& variables() { return controller.service<sim::Variables>(); }
    sim::Files& files() { return controller.service<sim::Files>(); }
    /// The content of a file on the rig's device, or "(missing)".
    std::string file(const std::string& name) { return files().read(Device, name).value_or("(missing)"); }

    /// The entries of "$diag" with this event id, oldest first.
    std::vector<sim::LogEntry> logged(Code id);
    std::vector<std::string> loggedTexts(Code id);

    /// The library's cyclic programs.
    std::vector<sim::ProgramInfo> dynamicPrograms() const;

private:
    void runUntil(const std::function<bool()>& step);

    sim::Module* module_ = nullptr;
    bool programsRun_ = true;
    std::vector<std::shared_ptr<void>> kept_;
    std::deque<QvTraceConfigCreateType> creators_;
};

/// Loads the library before each test, and unloads it afterwards with the checks of TraceRig::unload.
class TraceTest : public testing::Test, public TraceRig {
protected:
    using TraceRig::TraceRig;

    void SetUp() override { load(); }
    void TearDown() override {
        if (!HasFatalFailure()) unload();
    }
};

}  // namespace test
