// A PLC program records the pressure surge that follows the closing of a valve, and saves it as CSV files.
#include <algorithm>
#include <cmath>

#include "examples/scene.h"
#include "sim/kernel/controller.h"
#include "sim/services/files.h"
#include "sim/services/variables.h"
#include "trace/include/QvTrace.h"

namespace {

using namespace std::chrono_literals;

struct Pipe {
    bool valve_closed = false;
    float pressure = 0;

    // Works out the state from the virtual time alone, so the curve does not depend on how often
    // this is called.
    void cycle() {
        constexpr float kClosesAt = 0.5F;
        const float since = std::chrono::duration<float>(sim::now()).count() - kClosesAt;
        valve_closed = since >= 0;
        // The surge begins at sin(0) = 0, without a jump. Its first peak reaches about 6.45 bar
        // after 9.6 ms and the next only about 5.06, so just the first passes the trigger's 5.5.
        pressure = 4 + (valve_closed ? 3 * std::exp(-20 * since) * std::sin(150 * since) : 0);
    }
};

/// Each block is started by the Done of the one before it.
class RecordingProgram {
public:
    explicit RecordingProgram(const sim::Module& library) : library_(library) {}

    // Calls every block in every cycle, also those whose turn has not come, which then see Execute
    // as false. `done` carries the chain: one block's Done is the next one's Execute, so several
    // may follow within one cycle, but none starts before the one ahead of it has ended.
    void cycle() {
        call("QvTraceConfigCreate", create_);
        bool done = create_.Done;
        for (QvTraceConfigAddDataPointType& data_point : data_points_) {
            done = step("QvTraceConfigAddDataPoint", data_point, done);
        }
        done = step("QvTraceConfigAddStartTrigger", trigger_, done);
        done = step("QvTraceConfigSetTiming", timing_, done);

        recorder_.Ident = create_.Ident;
        recorder_.Enable = done;
        call("QvTraceRecorder", recorder_);
        step("QvTraceDataSaveCsv", save_, recorder_.DataAvailable);
    }

    QvTraceRecorderStateEnum state() const { return recorder_.State; }
    bool saved() const { return save_.Done; }

private:
    template <typename Block>
    void call(const char* name, Block& instance) {
        library_.function<void(Block*)>(name)(&instance);
    }

    template <typename Block>
    bool step(const char* name, Block& instance, bool execute) {
        instance.Ident = create_.Ident;
        instance.Execute = execute;
        call(name, instance);
        return instance.Done;
    }

    const sim::Module& library_;
    // Execute is set from the start, so the first cycle() sets the chain going.
    QvTraceConfigCreateType create_{.Execute = true};
    QvTraceConfigAddDataPointType data_points_[2]{{.DataPointName = "Pipe:valveClosed"},
                                                  {.DataPointName = "Pipe:pressure"}};
    QvTraceConfigAddStartTriggerType trigger_{
        .DataPointName = "Pipe:pressure", .Condition = GOES_ABOVE_WINDOW, .Threshold = 5.5F};
    // Of the 250 ms, 50 lie before the trigger and 200 after it.
    QvTraceConfigSetTimingType timing_{.TotalRecordingTime = 0.25F, .TriggerOffsetTime = -0.05F};
    QvTraceRecorderType recorder_{};
    // play() looks for the trigger's record by this separator and decimal mark, so a change here
    // needs one there.
    QvTraceDataSaveCsvType save_{.DeviceName = "USER", .FileName = "surge", .ColumnSeparator = ";", .DecimalMark = "."};
};

void play(const std::filesystem::path& out) {
    // Declared before the controller, and so destroyed after it, since a program of the controller
    // refers to it.
    Pipe pipe;
    sim::Controller controller;
    auto& files = controller.service<sim::Files>();
    files.add_device("USER", out);
    controller.service<sim::Variables>().add("Pipe:valveClosed", pipe.valve_closed);
    controller.service<sim::Variables>().add("Pipe:pressure", pipe.pressure);

    sim::Module& library = controller.load(sim::kTraceModule);
    RecordingProgram program(library);
    controller.add_program(1, [&] { pipe.cycle(); });
    const CypHandle recording = controller.add_program(1, [&] { program.cycle(); });

    const auto reach = [&](QvTraceRecorderStateEnum state, const char* story) {
        controller.await([&] { return program.state() == state; });
        demo::say("%4d ms: %s", static_cast<int>(controller.now() / 1ms), story);
    };
    reach(WAIT_START_TRIGGER, "The recorder keeps 50 ms of history and waits for the pressure to pass 5.5 bar.");
    reach(WAIT_STOP_EVENT, "The valve has closed, and the surge has triggered the recording.");
    reach(DATA_AVAILABLE, "250 ms are recorded.");
    controller.await([&] { return program.saved(); });
    // The program calls into the library in each cycle, so it has to go before the library is
    // unloaded. The heap is counted only after both.
    controller.remove_program(recording);
    library.unload();

    const std::string data = files.read("USER", "surge_001.csv").value_or("");
    const size_t trigger = data.find(";0.000000;");
    demo::expect(trigger != std::string::npos, "a record at the trigger");
    demo::expect(controller.heap().blocks() == 0, "no memory left behind");
    // Steps back to the start of the trigger's line. Without a line break before it, npos + 1
    // wraps to 0, the start of the text.
    const size_t line = data.rfind('\n', trigger) + 1;
    // The header line ends in a line break too, hence the 1 that is taken off.
    demo::say("surge.csv lists surge_001.csv, which has %d records. This is the trigger's:",
              static_cast<int>(std::ranges::count(data, '\n')) - 1);
    demo::say("  %s", data.substr(0, data.find('\r')).c_str());
    demo::say("  %s", data.substr(line, data.find('\r', line) - line).c_str());
}

const demo::Scene scene{10, "record", "A PLC program records a triggered signal and saves it as CSV", play};

}  // namespace
