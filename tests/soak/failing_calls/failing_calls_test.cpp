// Fails the n-th platform call that can fail, for rising n, while the modules do a piece of work. Every run must end in
// success with the results of a run without failures, or in an error that the modules state; every job that it starts
// must end within its limit. Then the same work runs once more with nothing failing and must give the results of a run
// without failures: nothing that the failed run claimed may stay claimed. Last, the modules must unload and leave no
// more behind than a run without failures did. The few ends in the fatal-error handler that the modules choose, listed
// below, count as stated and have no second run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <system_error>

#include "tests/soak/failing_calls/scenario.h"
#include "tests/soak/support/soak.h"

namespace failing_calls {
namespace {

using testing::IsEmpty;
using testing::IsSubsetOf;

struct Row {
    const char* name;
    Make make;
    /// Every stride-th call is failed: the short run samples them, the long run tries every one.
    soak::ByRun stride;
    /// Each run in a process of its own: one that ends while the library is being mapped leaves it mapped.
    bool in_a_child = false;

    friend void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
};

const Row kRows[] = {
    {"RecordingWithExport", recording_with_export, {11, 1}, true},
    // Few calls, all of which the short run tries: those of the writer tasks among them.
    {"CsvExport", csv_export, {1, 1}},
    {"ConfigObjectExport", config_object_export, {1, 1}},
    {"ManagerLoadBootAndMove", manager_load_boot_and_move, {47, 1}},
    {"BlockTransfer", block_transfer, {41, 1}},
    {"DriveTrace", drive_trace, {53, 1}},
};

/// Where the modules end in the fatal-error handler on purpose: a failed call, and how the fatal error's text begins.
struct FatalEnd {
    std::string_view call;
    std::string_view text;
};

constexpr FatalEnd kFatalEnds[] = {
    // The recorder's lock cannot be made: nothing catches that exception. Running out of memory ends with a status
    // everywhere else, in the recorder as in the drive manager, so a std::bad_alloc or the drive manager's own "out of
    // memory" that reaches the handler fails the check.
    {"RtkCreateCriticalSection", "RtkCreateCriticalSection() <"},
    // An exception that leaves the recorder's static constructors, which have nobody to give a status to, passes into
    // the loader; the handler then names the library, followed by the exception where the processor still has it.
    {"tlsf_malloc", "QvTrace"},
    {"tlsf_calloc", "QvTrace"},
    {"RtkCreateCriticalSection", "QvTrace"},
};

struct Baseline {
    std::string result;
    Leftovers leftovers;  ///< After the work and its second run.
};

/// What a run without failures gives, and its second run too.
const Baseline& baseline(const Row& row) {
    static std::map<std::string, Baseline> runs;
    if (const auto known = runs.find(row.name); known != runs.end()) return known->second;
    const auto scenario = row.make(sim::default_seed());
    scenario->prepare();
    Stated stated;
    Baseline run{.result = scenario->act(stated)};
    EXPECT_THAT(stated, IsEmpty()) << "without failures";
    const std::optional<std::string> again = scenario->again(stated);
    EXPECT_THAT(stated, IsEmpty()) << "without failures, run again";
    EXPECT_EQ(again, run.result) << "without failures, run again";
    EXPECT_THAT(scenario->controller().faults().injected(), IsEmpty());
    run.leftovers = scenario->unload();
    return runs.emplace(row.name, std::move(run)).first->second;
}

bool ends_in_the_fatal_error_handler(std::string_view failure, const std::vector<std::string>& injected) {
    constexpr std::string_view kFatalError = "fatal error: ";
    const size_t at = failure.find(kFatalError);
    if (at == std::string_view::npos || injected.empty()) return false;
    std::string_view text = failure.substr(at + kFatalError.size());
    // An exception that leaves a task of the library's own reaches the handler through the scheduler.
    constexpr std::string_view kFromATask = "uncaught exception: ";
    if (text.starts_with(kFromATask)) text.remove_prefix(kFromATask.size());
    return std::ranges::any_of(
        kFatalEnds, [&](const FatalEnd& end) { return end.call == injected.back() && text.starts_with(end.text); });
}

void expect_nothing_more_left(const Leftovers& left, const Leftovers& expected,
                              const std::vector<std::string>& injected, const std::string& failed) {
    // The stand-in keeps a file open whose closing it has failed.
    const auto failed_closes = static_cast<size_t>(std::ranges::count(injected, "FileClose"));
    EXPECT_LE(left.heap_blocks, expected.heap_blocks) << failed << " leaks memory";
    EXPECT_THAT(left.kernel_objects, IsSubsetOf(expected.kernel_objects)) << failed << " leaves kernel objects";
    EXPECT_LE(left.open_files, expected.open_files + failed_closes) << failed << " leaves files open";
    EXPECT_LE(left.tasks, expected.tasks) << failed << " leaves tasks";
    EXPECT_LE(left.programs, expected.programs) << failed << " leaves cyclic programs";
    EXPECT_LE(left.loose_modules, expected.loose_modules) << failed << " leaves data module memory";
}

/// How a run with a failed call has ended. The numbers travel as exit statuses.
enum class Ending : int {
    Stated = 10,
    StatedWithoutASecondRun,
    Harmless,
    InTheFatalErrorHandler,
    BeyondTheLastCall,
    FailsTheCheck,
};

/// Runs the work once more with nothing failing, after the run that `failed` describes. False when the modules cannot
/// do it again before the controller restarts.
bool expect_it_runs_again(Scenario& scenario, const Baseline& expected, const std::string& failed) {
    const std::string after = failed + ", then again without failures";
    Stated stated;
    std::optional<std::string> result;
    try {
        result = scenario.again(stated);
    } catch (const std::exception& failure) {
        ADD_FAILURE() << after << ": " << failure.what() << ", after " << testing::PrintToString(stated);
        return true;
    }
    if (!result) return false;
    EXPECT_THAT(stated, IsEmpty()) << after;
    EXPECT_EQ(*result, expected.result) << after;
    return true;
}

Ending fail_call(const Row& row, uint32_t nth) {
    const Baseline& expected = baseline(row);
    const auto scenario = row.make(sim::default_seed());
    scenario->prepare();
    sim::Faults& faults = scenario->controller().faults();
    faults.fail_any(nth);

    Stated stated;
    std::string result;
    const auto failed = [&] {
        return faults.injected().empty() ? "call " + std::to_string(nth) + " (none failed)"
                                         : "the failure of call " + std::to_string(nth) + ", " + faults.injected()[0];
    };
    try {
        result = scenario->act(stated);
    } catch (const sim::Failure& failure) {
        if (ends_in_the_fatal_error_handler(failure.what(), faults.injected())) return Ending::InTheFatalErrorHandler;
        ADD_FAILURE() << failed() << ", ends the run: " << failure.what();
        return Ending::FailsTheCheck;
    } catch (const std::exception& hang) {
        ADD_FAILURE() << failed() << ": " << hang.what() << ", after " << testing::PrintToString(stated);
        return Ending::FailsTheCheck;
    }
    const std::vector<std::string> injected = faults.injected();
    faults.clear();
    if (injected.empty()) {
        EXPECT_THAT(stated, IsEmpty()) << failed();
        EXPECT_EQ(result, expected.result) << failed();
        return Ending::BeyondTheLastCall;
    }

    if (stated.empty()) {
        EXPECT_EQ(result, expected.result) << failed() << " gives another result but states no error";
    }
    const bool ran_again = expect_it_runs_again(*scenario, expected, failed());
    try {
        expect_nothing_more_left(scenario->unload(), expected.leftovers, injected, failed());
    } catch (const std::exception& failure) {
        ADD_FAILURE() << failed() << ", then unloading: " << failure.what();
    }
    if (stated.empty()) return Ending::Harmless;
    return ran_again ? Ending::Stated : Ending::StatedWithoutASecondRun;
}

/// For a run that may end while a library is being mapped, which leaves it mapped for good.
Ending fail_call_in_a_child(const Row& row, uint32_t nth) {
    static_cast<void>(baseline(row));  // Made once, in the parent.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (child == 0) {
        // The parent's watch counts only its own processor time, which its wait hardly uses.
        soak::watch_the_case();
        const Ending ending = fail_call(row, nth);
        std::fflush(nullptr);
        _exit(static_cast<int>(testing::Test::HasFailure() ? Ending::FailsTheCheck : ending));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    }
    const int first = static_cast<int>(Ending::Stated);
    const int last = static_cast<int>(Ending::FailsTheCheck);
    if (WIFEXITED(status) && WEXITSTATUS(status) >= first && WEXITSTATUS(status) <= last) {
        const Ending ending{WEXITSTATUS(status)};
        if (ending == Ending::FailsTheCheck) ADD_FAILURE() << "The run has failed the check, as shown above";
        return ending;
    }
    ADD_FAILURE() << "The run has ended its process with status " << status;
    return Ending::FailsTheCheck;
}

/// False once the n-th call is beyond the last that can fail.
bool attempt(const Row& row, uint32_t nth) {
    const Ending ending = row.in_a_child ? fail_call_in_a_child(row, nth) : fail_call(row, nth);
    const std::string prefix = std::string(row.name) + ": calls failed ";
    switch (ending) {
        case Ending::Stated: soak::tally(prefix + "with a stated error, then ran again"); return true;
        case Ending::StatedWithoutASecondRun:
            soak::tally(prefix + "with a stated error that only a restart ends");
            return true;
        case Ending::Harmless: soak::tally(prefix + "without harm, then ran again"); return true;
        case Ending::InTheFatalErrorHandler: soak::tally(prefix + "that ended in the fatal-error handler"); return true;
        case Ending::BeyondTheLastCall:
        case Ending::FailsTheCheck: return false;
    }
    return false;
}

class FailingCalls : public testing::TestWithParam<Row> {};

TEST_P(FailingCalls, EndInSuccessOrAStatedError) {
    soak::sweep(GetParam().stride, [&](uint32_t nth) { return attempt(GetParam(), nth); });
}

INSTANTIATE_TEST_SUITE_P(Every, FailingCalls, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
}  // namespace failing_calls
