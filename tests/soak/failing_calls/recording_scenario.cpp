// The trace recorder as a PLC program uses it: INIT, a trace object for one variable, a recording that a trigger
// starts, the CSV export and reading the records back; or the export alone, by a PLC program or by a front end.
#include <algorithm>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "sim/services/host_program.h"
#include "sim/services/logbook.h"
#include "tests/soak/failing_calls/scenario.h"
#include "tests/soak/failing_calls/stock.h"
#include "tests/soak/support/jobs.h"
#include "tests/trace/support/FrontEndRig.h"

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

/// A job of the background task does a handful of platform calls, and nothing else waits there.
constexpr sim::Duration kBackgroundJob = 100ms;
/// The export of one short recording: a few files of a few lines.
constexpr sim::Duration kExport = 1s;
/// Beyond the recording time, for the providers to hand their samples over.
constexpr sim::Duration kHandOver = 100ms;
constexpr float kRecordingTime = 0.005F;
constexpr sim::Duration kCycle = 1ms;  ///< Of task class 1, in which the variable counts.

class RecordingWithExport final : public Scenario {
public:
    /// With `export_only`, the recording is made before the failures start, which then fall into the export alone:
    /// the block hands it to a writer task of its own.
    RecordingWithExport(uint32_t seed, bool export_only) : rig_({.seed = seed}), export_only_(export_only) {}

    sim::Controller& controller() override { return rig_.controller; }

    void prepare() override {
        // Counts only once the recorder waits for its trigger, so that the values do not depend on how long the steps
        // before took.
        count_ = &rig_.variable<int32_t>(kVariable);
        bool& counting = rig_.keep(false);
        rig_.everyCycle([&] { *count_ += counting ? 1 : 0; });
        counting_ = &counting;
        if (!export_only_) return;
        Stated stated;
        if (started(rig_.open(), stated)) {
            trace_ = create(stated);
            if (trace_ != 0 && configured(trace_, stated)) recorder_ = recorded(trace_, stated);
        }
        if (recorder_ == nullptr || !stated.empty()) {
            throw std::runtime_error("the recording before the export: " + testing::PrintToString(stated));
        }
    }

    std::string act(Stated& stated) override {
        if (export_only_) return exported(stated);
        if (!started(rig_.open(), stated)) return note_logbook(stated);
        return record(stated);
    }

    /// A library whose INIT has failed is asked again: it counts its start as done only after a success.
    std::optional<std::string> again(Stated& stated) override {
        if (export_only_) return exported(stated);
        if (!module_started_ && !started(rig_.module(), stated)) return note_logbook(stated);
        *counting_ = false;
        *count_ = 0;
        return record(stated);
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

    static std::string object_name(uint32_t trace) {
        std::ostringstream name;
        name << "trace object 0x" << std::hex << trace;
        return name.str();
    }

    /// Runs the phases from the first that has not succeeded.
    bool started(sim::Module& module, Stated& stated) {
        for (; next_phase_ <= 1; ++next_phase_) {
            if (const int32_t result = module.init(next_phase_); result != 0) {
                stated.push_back("INIT " + std::to_string(next_phase_) + " returns " + std::to_string(result));
                return false;
            }
        }
        rig_.controller.run_for(5ms);
        module_started_ = true;
        return true;
    }

    /// Calls `step` as a PLC program of task class 1 once a cycle until it returns true; a std::runtime_error that
    /// names the job when it does not within the limit.
    void cycle_to_end(const char* what, const std::string& on, sim::Duration limit, const std::function<bool()>& step) {
        const soak::Job job{what, on, rig_.controller.now(), limit};
        if (!rig_.controller.cycle_until(1, step, limit)) throw std::runtime_error(job.overdue());
    }

    /// A block from the rising edge of Execute to Done or Error, called once a cycle in task class 1; the result is
    /// held until Execute falls. The block's status.
    template <typename Block>
    Code run_block(const char* name, void (*block)(Block*), Block& instance, sim::Duration limit) {
        instance.Execute = 1;
        cycle_to_end(name, object_name(instance.Ident), limit, [&] {
            block(&instance);
            return instance.Done || instance.Error;
        });
        const Code status = test::code(instance.StatusID);
        instance.Execute = 0;
        rig_.controller.call_in(1, [&] { block(&instance); });
        return status;
    }

    /// The recording and what the library has logged meanwhile.
    std::string record(Stated& stated) {
        std::string result = record_and_export(stated);
        note_logbook(stated);
        return result;
    }

    /// Notes what the library has logged since the last call; "".
    std::string note_logbook(Stated& stated) {
        const std::vector<std::string> logged = logbook_lines(rig_.controller, "$diag");
        for (; logged_ < logged.size(); ++logged_) stated.push_back("logged " + logged[logged_]);
        return {};
    }

    std::string record_and_export(Stated& stated) {
        const uint32_t trace = create(stated);
        if (trace == 0) return {};
        if (!configured(trace, stated)) return {};
        QvTraceRecorderType* const recorder = recorded(trace, stated);
        if (recorder == nullptr) return {};
        std::string result = export_and_read(trace, stated);
        recorder->Enable = 0;
        rig_.controller.run_for(10ms);
        return result;
    }

    /// The export of the recording made before, and what the library has logged meanwhile.
    std::string exported(Stated& stated) {
        std::string result = export_and_read(trace_, stated);
        note_logbook(stated);
        return result;
    }

    /// The CSV files, which the block writes in a task of its own for a PLC program, and the records.
    std::string export_and_read(uint32_t trace, Stated& stated) {
        std::string result;
        QvTraceDataSaveCsvType save{.Ident = trace, .ColumnSeparator = {','}, .DecimalMark = {'.'}};
        test::setText(save.DeviceName, TraceRig::Device);
        test::setText(save.FileName, "t");
        if (note(stated, "QvTraceDataSaveCsv",
                 run_block("QvTraceDataSaveCsv", QVTRACE_EXPORT(rig_, QvTraceDataSaveCsv), save, kExport))) {
            result += "t.csv: " + rig_.file("t.csv") + "\nt_001.csv:\n" + without_stamps(rig_.file("t_001.csv"));
        }
        for (const test::Record& record : rig_.readAll(trace)) {
            result += "record";
            for (const double value : record.values) result += " " + std::to_string(value);
            result += "\n";
        }
        return result;
    }

    uint32_t create(Stated& stated) {
        // Execute stays high: the block holds the object while it does.
        auto& creator = rig_.keep(QvTraceConfigCreateType{.Execute = 1});
        cycle_to_end("QvTraceConfigCreate", "a new trace object", kBackgroundJob, [&] {
            QVTRACE_EXPORT(rig_, QvTraceConfigCreate)(&creator);
            return creator.Done || creator.Error;
        });
        if (!note(stated, "QvTraceConfigCreate", test::code(creator.StatusID))) return 0;
        return creator.Ident;
    }

    bool configured(uint32_t trace, Stated& stated) {
        QvTraceConfigAddDataPointType point{.Ident = trace};
        test::setText(point.DataPointName, kVariable);
        QvTraceConfigSetTimingType timing{.Ident = trace, .TotalRecordingTime = kRecordingTime};
        QvTraceConfigAddStartTriggerExtType trigger{
            .Ident = trace, .Condition = GOES_ABOVE_WINDOW, .Threshold = 5, .Window = 0};
        test::setText(trigger.DataPointName, kVariable);
        return note(stated, "QvTraceConfigAddDataPoint",
                    run_block("QvTraceConfigAddDataPoint", QVTRACE_EXPORT(rig_, QvTraceConfigAddDataPoint), point,
                              kBackgroundJob)) &&
               note(stated, "QvTraceConfigSetTiming",
                    run_block("QvTraceConfigSetTiming", QVTRACE_EXPORT(rig_, QvTraceConfigSetTiming), timing,
                              kBackgroundJob)) &&
               note(stated, "QvTraceConfigAddStartTriggerExt",
                    run_block("QvTraceConfigAddStartTriggerExt", QVTRACE_EXPORT(rig_, QvTraceConfigAddStartTriggerExt),
                              trigger, kBackgroundJob));
    }

    /// Null when the recorder has stated an error.
    QvTraceRecorderType* recorded(uint32_t trace, Stated& stated) {
        auto& recorder = rig_.keep(QvTraceRecorderType{.Ident = trace, .Enable = 1});
        rig_.everyCycle([&recorder, block = QVTRACE_EXPORT(rig_, QvTraceRecorder)] { block(&recorder); });
        // A recording that fails shows in the state alone.
        const auto failed = [&] { return recorder.Error || recorder.State >= CONFIGURE_FAILED; };
        const auto ended = [&] { return failed() || recorder.DataAvailable; };
        // Applying the configuration is a job of the background task.
        soak::await_end(rig_.controller, "QvTraceRecorder, applying", object_name(trace), kBackgroundJob,
                        [&] { return ended() || recorder.WaitingForTrigger; });
        *counting_ = true;
        // The trigger fires in the sixth cycle that counts.
        const sim::Duration recording = std::chrono::duration_cast<sim::Duration>(
            std::chrono::duration<float>(kRecordingTime) + 6 * kCycle + kHandOver);
        soak::await_end(rig_.controller, "QvTraceRecorder, recording", object_name(trace), recording, ended);
        if (failed()) {
            stated.push_back("QvTraceRecorder: state " + std::to_string(recorder.State) + ", status " +
                             std::to_string(recorder.StatusID));
            return nullptr;
        }
        return &recorder;
    }

    TraceRig rig_;
    bool export_only_;
    int32_t* count_ = nullptr;
    bool* counting_ = nullptr;
    uint32_t next_phase_ = 0;
    bool module_started_ = false;
    size_t logged_ = 0;   ///< Of the logbook's lines, those already noted.
    uint32_t trace_ = 0;  ///< Recorded before the export alone.
    QvTraceRecorderType* recorder_ = nullptr;
};

/// "SaveData" of the component object "NewTraceConfig" after a recording, as a front end calls it: the call answers
/// at once, a writer task exports, and the logbook's entry "SaveData: ..." tells the front end how that went.
class ConfigObjectExport final : public Scenario {
public:
    explicit ConfigObjectExport(uint32_t seed) : rig_({.seed = seed}) {}

    sim::Controller& controller() override { return rig_.controller; }

    void prepare() override {
        rig_.start();
        rig_.database().elements["voskQuarvel/Settings"] = {"vqvcfg", {{"FileDeviceName", "STRING", TraceRig::Device}}};
        rig_.variable<float>("real", 1.5F);
        rig_.recordNow({"real"}, 0.002F);
        logged_ = logbook_lines(rig_.controller, "$diag").size();
    }

    std::string act(Stated& stated) override { return save(stated); }
    std::optional<std::string> again(Stated& stated) override { return save(stated); }

    Leftovers unload() override {
        rig_.unload();
        return take_stock(rig_.controller);
    }

private:
    static constexpr uint32_t kPending = 0x9000FFFF;
    static constexpr const char* kArchive = "RecordedData.tar.gz";

    static bool is_report(const sim::LogEntry& entry) {
        const std::string text = entry.text();
        return text.starts_with("SaveData: ") && text.ends_with('.');
    }

    template <typename Entries>
    static bool any_report_since(const Entries& entries, size_t before) {
        return std::any_of(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end(), is_report);
    }

    template <typename Entries>
    static std::optional<std::string> report_since(const Entries& entries, size_t before) {
        const auto since = entries.begin() + static_cast<std::ptrdiff_t>(before);
        const auto report = std::find_if(since, entries.end(), is_report);
        return report != entries.end() ? std::optional(report->text()) : std::nullopt;
    }

    bool archived() { return rig_.files().read(TraceRig::Device, kArchive).has_value(); }

    /// Where no archive was there before, the report tells whether the export made one: a front end that reads a
    /// failure throws away an archive that may be whole, and one that reads a success takes one that may be missing.
    void expect_the_report_to_tell_the_archive(const std::string& report) {
        if ((report == "SaveData: succeeded.") == archived()) return;
        throw std::runtime_error("\"" + report + "\" with" + (archived() ? " an" : " no") + " archive");
    }

    std::string save(Stated& stated) {
        const sim::Logbook& logbook = rig_.controller.service<sim::Logbooks>().at("$diag");
        const size_t before = logbook.entries.size();
        const size_t refused_before = logbook.refused.size();
        const bool archived_before = archived();
        const test::Code answer = rig_.invoke("SaveData");
        std::string result;
        if (answer != kPending) {
            std::ostringstream text;
            text << "SaveData answers 0x" << std::hex << answer;
            stated.push_back(text.str());
        } else {
            // Where the logbook refuses the report itself, its caller has nothing to read: the refused write shows
            // that the writer task has come to its end, and the run again that the object takes the next export.
            const auto reported = [&] {
                return any_report_since(logbook.entries, before) || any_report_since(logbook.refused, refused_before);
            };
            soak::await_end(rig_.controller, "SaveData", "NewTraceConfig", kExport, reported);
            if (!archived_before) {
                const std::optional<std::string> taken = report_since(logbook.entries, before);
                expect_the_report_to_tell_the_archive(taken ? *taken : *report_since(logbook.refused, refused_before));
            }
            result = "files " + testing::PrintToString(rig_.files().list(TraceRig::Device)) + ", archive " +
                     sim::run_host_program({"tar", "-tzf", *rig_.files().resolve(TraceRig::Device, kArchive)})
                         .value_or("(none)");
        }
        // The writer's entry is a warning or an error when the export has failed.
        const std::vector<std::string> logged = logbook_lines(rig_.controller, "$diag");
        for (; logged_ < logged.size(); ++logged_) stated.push_back("logged " + logged[logged_]);
        return stated.empty() ? result : std::string();
    }

    test::FrontEndRig rig_;
    size_t logged_ = 0;
};

}  // namespace

std::unique_ptr<Scenario> recording_with_export(uint32_t seed) {
    return std::make_unique<RecordingWithExport>(seed, false);
}

std::unique_ptr<Scenario> csv_export(uint32_t seed) {
    return std::make_unique<RecordingWithExport>(seed, true);
}

std::unique_ptr<Scenario> config_object_export(uint32_t seed) {
    return std::make_unique<ConfigObjectExport>(seed);
}

}  // namespace failing_calls
