// The trace recorder as a PLC program uses it: INIT, a trace object for one variable, a recording that a trigger
// starts, the CSV export and reading the records back.
#include <algorithm>
#include <sstream>

#include "tests/soak/failing_calls/scenario.h"
#include "tests/soak/failing_calls/stock.h"
#include "tests/trace/support/TraceRig.h"

namespace failing_calls {
namespace {

using test::Code;
using test::TraceRig;

constexpr const char* kVariable = "count";

/// The first three cells of a line are time stamps, which depend on how long the calls before took.
std::string without_stamps(const std::string& csv) {
    std::istringstream lines(csv);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        size_t at = 0;
        for (int cell = 0; cell < 3 && at != std::string::npos; ++cell) at = line.find(',', at == 0 ? 0 : at + 1);
        kept += (at == std::string::npos ? line : line.substr(at)) + "\n";
    }
    return kept;
}

class RecordingWithExport final : public Scenario {
public:
    explicit RecordingWithExport(uint32_t seed) : rig_({.seed = seed}) {}

    sim::Controller& controller() override { return rig_.controller; }

    void prepare() override {
        // Counts only once the recorder waits for its trigger, so that the values do not depend on how long the steps
        // before took.
        int32_t& count = rig_.variable<int32_t>(kVariable);
        bool& counting = rig_.keep(false);
        rig_.everyCycle([&] { count += counting ? 1 : 0; });
        counting_ = &counting;
    }

    std::string act(Stated& stated) override {
        if (!started(stated)) return {};
        const uint32_t trace = create(stated);
        if (trace == 0) return {};
        if (!configured(trace, stated)) return {};
        QvTraceRecorderType* const recorder = recorded(trace, stated);
        if (recorder == nullptr) return {};

        std::string result;
        const Code saved = rig_.saveCsv(trace, "t");
        if (note(stated, "QvTraceDataSaveCsv", saved)) {
            result += "t.csv: " + rig_.file("t.csv") + "\nt_001.csv:\n" + without_stamps(rig_.file("t_001.csv"));
        }
        for (const test::Record& record : rig_.readAll(trace)) {
            result += "record";
            for (const double value : record.values) result += " " + std::to_string(value);
            result += "\n";
        }
        for (const std::string& line : logbook_lines(rig_.controller, "$diag")) stated.push_back("logged " + line);
        recorder->Enable = 0;
        rig_.controller.run_for(10ms);
        return result;
    }

    Leftovers unload() override {
        rig_.unload();
        return take_stock(rig_.controller);
    }

private:
    /// Notes a failed status; true if there was none.
    static bool note(Stated& stated, const char* block, Code status) {
        if (static_cast<int32_t>(status) >= 0) return true;
        std::ostringstream text;
        text << block << ": 0x" << std::hex << status;
        stated.push_back(text.str());
        return false;
    }

    bool started(Stated& stated) {
        sim::Module& module = rig_.open();
        for (const uint32_t phase : {0, 1}) {
            if (const int32_t result = module.init(phase); result != 0) {
                stated.push_back("INIT " + std::to_string(phase) + " returns " + std::to_string(result));
                return false;
            }
        }
        rig_.controller.run_for(5ms);
        return true;
    }

    uint32_t create(Stated& stated) {
        auto& creator = rig_.keep(QvTraceConfigCreateType{.Execute = 1});
        if (!rig_.controller.cycle_until(
                1,
                [&] {
                    QVTRACE_EXPORT(rig_, QvTraceConfigCreate)(&creator);
                    return creator.Done || creator.Error;
                },
                60s)) {
            throw std::runtime_error("QvTraceConfigCreate stays busy");
        }
        if (!note(stated, "QvTraceConfigCreate", test::code(creator.StatusID))) return 0;
        return creator.Ident;
    }

    bool configured(uint32_t trace, Stated& stated) {
        return note(stated, "QvTraceConfigAddDataPoint", rig_.addDataPoint(trace, kVariable)) &&
               note(stated, "QvTraceConfigSetTiming", rig_.setTiming(trace, 0.005F)) &&
               note(stated, "QvTraceConfigAddStartTriggerExt", rig_.addTrigger(trace, kVariable, GOES_ABOVE_WINDOW, 5));
    }

    /// Null when the recorder has stated an error.
    QvTraceRecorderType* recorded(uint32_t trace, Stated& stated) {
        QvTraceRecorderType& recorder = rig_.activate(trace);
        // A recording that fails shows in the state alone.
        const auto failed = [&] { return recorder.Error || recorder.State >= CONFIGURE_FAILED; };
        const auto ended = [&] { return failed() || recorder.DataAvailable; };
        if (!rig_.controller.run_until([&] { return ended() || recorder.WaitingForTrigger; }, 60s)) {
            throw std::runtime_error("the recorder neither waits for its trigger nor fails");
        }
        *counting_ = true;
        if (!rig_.controller.run_until(ended, 60s)) {
            throw std::runtime_error("the recording does not end: the recorder stays in state " +
                                     std::to_string(recorder.State) + " with status " +
                                     std::to_string(recorder.StatusID));
        }
        if (failed()) {
            stated.push_back("QvTraceRecorder: state " + std::to_string(recorder.State) + ", status " +
                             std::to_string(recorder.StatusID));
            return nullptr;
        }
        return &recorder;
    }

    TraceRig rig_;
    bool* counting_ = nullptr;
};

}  // namespace

std::unique_ptr<Scenario> recording_with_export(uint32_t seed) {
    return std::make_unique<RecordingWithExport>(seed);
}

}  // namespace failing_calls
