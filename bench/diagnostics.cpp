// How the cost of the diagnostics documents for all axes grows with the number of axes, each with a full error ring.
#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "bench/bench.h"
#include "drive/services/diagnostics/action_table.h"
#include "tests/drive/support/drive_rig.h"

namespace {

constexpr size_t kErrorsPerAxis = 20;
constexpr size_t kAxisDocuments = 400;  // In each batch, whatever the number of axes.

struct PerAxis {
    double axis_info;
    double error_lists;
};

void fill_error_rings(test::DriveRig& rig, uint8_t drives) {
    const auto enter = rig.library().entry<krx::NcEnterErrorEntry>(krx::NcPseudoIndex::EnterError);
    for (uint8_t node = 1; node <= drives; ++node) {
        for (uint16_t error = 0; error < kErrorsPerAxis; ++error) {
            const krx::err_rec record{krx::DrvParId{111}, krx::NcErrorNumber{static_cast<uint16_t>(32740 + error)},
                                      error};
            if (enter(nullptr, &rig.axis(node).header, &record) != krx::NcIfResult::Ok) {
                throw std::runtime_error("an error was refused");
            }
        }
    }
}

/// The actions are run as the diagnostics task runs them, outside the plant's time, so that the simulated drives are
/// no part of their cost.
PerAxis seconds_per_axis(uint8_t drives) {
    constexpr int kBatches = 5;
    test::DriveRig rig;
    rig.plant.boot({.drives = drives});
    fill_error_rings(rig, drives);

    const auto kept = std::make_unique<krx::vdg_nc_list>();
    krx::VdgMotionActionRec record{};
    krx::VdgCall call{rig.manager(), *kept, record};
    if (!krx::run_action(call, 0, krx::VdgAction::NcObjList)) throw std::runtime_error("no object list");

    const size_t rounds = kAxisDocuments / drives;
    const auto least_per_axis = [&](krx::VdgAction action) {
        double least = std::numeric_limits<double>::max();
        for (int batch = 0; batch < kBatches; ++batch) {
            least = std::min(least, bench::seconds_of([&] {
                                 for (size_t round = 0; round < rounds; ++round) {
                                     if (!krx::run_action(call, 0, action)) throw std::runtime_error("no document");
                                 }
                             }));
        }
        return least / static_cast<double>(rounds * drives);
    };
    return {least_per_axis(krx::VdgAction::AxisInfo), least_per_axis(krx::VdgAction::ErrorInfo)};
}

void measure() {
    const PerAxis few = seconds_per_axis(4);
    const PerAxis many = seconds_per_axis(64);
    bench::report("diagnostics_axis_info_per_axis_growth", many.axis_info / few.axis_info);
    bench::report("diagnostics_error_lists_per_axis_growth", many.error_lists / few.error_lists);
}

const bench::Benchmark benchmark{"diagnostics", measure};

}  // namespace
