// The drive manager's cyclic task, its start-up and its parameter lists, and the speed of the simulated plant.
#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <vector>

#include "bench/bench.h"
#include "drive/core/runtime/application_task.h"
#include "tests/drive/support/drive_rig.h"

namespace {

using namespace std::chrono_literals;
using test::DriveRig;

double in_seconds(sim::Duration time) {
    return std::chrono::duration<double>(time).count();
}

// Throws when at least one drive of the manager is not initialised, so that no figure comes from a
// network that is partly down.
void require_running(DriveRig& rig) {
    const auto running = [](const krx::NcMod& drive) { return drive.phase.initialised.load(); };
    if (!std::ranges::all_of(rig.manager().drives, running)) throw std::runtime_error("a drive is not running");
}

void boot(DriveRig& rig, size_t drives) {
    rig.plant.boot({.drives = drives});
    require_running(rig);
}

/// While every axis takes commands, one drive reports an error and one is lost and brought back.
void measure_cycle_usage() {
    // Three drives give each role its own: drive 1 only takes commands, drive 2 also raises an
    // error and drive 3 is also power-cycled.
    constexpr uint8_t kDrives = 3;
    DriveRig rig;
    boot(rig, kDrives);
    std::vector<motion::Axis> axes;
    for (uint8_t node = 1; node <= kDrives; ++node) axes.push_back(rig.use_axis(node));
    rig.plant.add_program(1, [&] {
        // The program captures the axes by reference, so the vector must stay as it is while the
        // plant runs. The results are dropped, as a refused command does not end the measurement.
        for (const motion::Axis& axis : axes) static_cast<void>(axis.init());
    });
    rig.plant.drive(2).axis().raise_error(1234);
    rig.plant.drive(3).power_cycle();
    // The span has to be long enough for drive 3 to come back, since the check that follows
    // demands that all three are initialised again.
    rig.plant.run_for(3s);
    require_running(rig);

    const sim::Usage usage = rig.plant.program(rig.manager().tasks.application.handle).usage;
    bench::report("cycle_allocations", usage.allocations);
}

/// The task's body is called outside the plant's time, so that the simulated drives are no part of its cost.
double cycle_seconds_per_drive(size_t drives) {
    constexpr size_t kDriveCycles = 50'000;
    constexpr int kBatches = 7;
    DriveRig rig;
    boot(rig, drives);
    krx::nc_list& manager = rig.manager();

    // The work per batch stays about the same whatever the network's size: 253 drives get 197
    // cycles, which is 49'841 drive cycles, and 16 drives get 3125, which is 50'000. The result is
    // divided by the real product, so the rounding does no harm.
    const size_t cycles = kDriveCycles / drives;
    double least = std::numeric_limits<double>::max();
    for (int batch = 0; batch < kBatches; ++batch) {
        // The least of the batches counts, because interference from the machine only adds time.
        least = std::min(least, bench::seconds_of([&] {
                             for (size_t cycle = 0; cycle < cycles; ++cycle) {
                                 // The plant's time stands still here, so no simulated drive moves
                                 // its live sign. Counting it up by hand gives the task a changed
                                 // sign in each cycle; the check after the batches confirms that
                                 // no drive has dropped out.
                                 for (krx::NcMod& drive : manager.drives) ++drive.live_sign.word;
                                 krx::nc_appl_task_TK_begin_funct(&manager);
                             }
                         }));
    }
    require_running(rig);
    return least / static_cast<double>(cycles * drives);
}

void measure_cycle() {
    constexpr int kRounds = 3;
    measure_cycle_usage();
    // Each round boots both networks anew, so a few rounds have to do. A result of 1 means that
    // the cost of a drive does not depend on how many there are.
    bench::report("cycle_per_drive_growth", bench::median_ratio([] { return cycle_seconds_per_drive(253); },
                                                                [] { return cycle_seconds_per_drive(16); }, kRounds));
}

double startup_seconds(size_t drives) {
    DriveRig rig;
    boot(rig, drives);
    return in_seconds(rig.plant.now());
}

void measure_startup() {
    bench::report("startup_seconds_1", startup_seconds(1));
    bench::report("startup_seconds_64", startup_seconds(64));
}

void measure_sim_speed() {
    constexpr sim::Duration kRun = 10s;
    DriveRig rig;
    boot(rig, 4);
    // Virtual seconds per processor second: 10 s simulated in 0.5 s of processor time give 20. The
    // boot is left out.
    bench::report("sim_speed", in_seconds(kRun) / bench::seconds_of([&] { rig.plant.run_for(kRun); }));
}

double list_seconds(const char* manager_flags) {
    constexpr size_t kRecords = 200;
    constexpr krx::DrvParId kPlainParameter{1720};
    std::vector<krx::NcParValueRecord> records(kRecords, {.par_id = kPlainParameter});
    // The length is in bytes, not in records. The request and its records live in this frame,
    // which the function leaves only after the wait for the done flag.
    krx::NcParListRequest request{
        .length = kRecords * sizeof(records[0]), .records = records.data(), .format = krx::NcRecordFormat::Value};

    DriveRig rig;
    rig.plant.project.manager().with("NcManCtrl", manager_flags);
    boot(rig, 1);
    // Set after the boot, so that the start-up runs with the earlier value and only the list meets
    // this one.
    rig.plant.drive(1).design.cyclic_answer_cycles = 4;

    const sim::Duration start = rig.plant.now();
    if (rig.use_axis(1).request(krx::NcSubject::ParList, krx::NcAction::Init, &request) != krx::NcIfResult::Ok) {
        throw std::runtime_error("the list was refused");
    }
    rig.plant.await([&] { return request.done != 0; }, 10s);
    return in_seconds(rig.plant.now() - start);
}

void measure_lists() {
    bench::report("pipelined_list_vs_plain", list_seconds("0x80000000") / list_seconds("0"));
}

const bench::Benchmark cycle{"drive_cycle", measure_cycle};
const bench::Benchmark startup{"drive_startup", measure_startup};
const bench::Benchmark sim_speed{"sim_speed", measure_sim_speed};
const bench::Benchmark lists{"drive_lists", measure_lists};

}  // namespace
