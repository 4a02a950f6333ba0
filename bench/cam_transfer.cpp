// How much longer it takes, in virtual time, to send a cam to each of eight drives than to one.
#include <stdexcept>
#include <vector>

#include "bench/bench.h"
#include "tests/drive/support/drive_rig.h"

namespace {

constexpr size_t kCamSize = 8192;

// Each call boots a rig of its own, so nothing carries over from one figure to the next. The
// project's setting is made before the boot.
double seconds_for_cams(uint8_t drives, bool parallel) {
    test::DriveRig rig;
    rig.plant.project.configuration.parallel_cam_transfer = parallel;
    rig.plant.boot({.drives = drives});

    const sim::Blob cam(kCamSize, 1);
    // Node n gets the address of element n - 1, and the wait below polls the done flags there, so
    // the vector must not grow and the cam must stay alive until then.
    std::vector<krx::NcDataBlockRequest> requests(drives, {.length = cam.size(), .data = cam.data(), .index = 1});
    const sim::Duration start = rig.plant.now();
    for (uint8_t node = 1; node <= drives; ++node) {
        if (rig.use_axis(node).request(krx::NcSubject::Cam, krx::NcAction::Download, &requests[node - 1]) !=
            krx::NcIfResult::Ok) {
            throw std::runtime_error("a cam was refused");
        }
    }
    rig.plant.await([&] { return std::ranges::all_of(requests, [](const auto& request) { return request.done; }); });
    return std::chrono::duration<double>(rig.plant.now() - start).count();
}

void measure() {
    // A growth of 1 means that eight cams take no longer than one; 8 means eight times as long.
    bench::report("cam_parallel_growth", seconds_for_cams(8, true) / seconds_for_cams(1, true));
    bench::report("cam_idle_task_growth", seconds_for_cams(8, false) / seconds_for_cams(1, false));
}

const bench::Benchmark benchmark{"cam_transfer", measure};

}  // namespace
