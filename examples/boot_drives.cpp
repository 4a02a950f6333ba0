// Three drives are started, one with outdated firmware. Then one of them is unplugged, and comes back by itself.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "examples/motion_library/motion_library.h"
#include "examples/scene.h"
#include "sim/project/plant.h"

namespace {

using namespace std::chrono_literals;
using krx::NetPhase;

constexpr uint16_t kOldVersion = 0x0FF0;

const char* name_of(NetPhase phase) {
    switch (phase) {
        case NetPhase::Stopped: return "stopped";
        case NetPhase::Reinitialising: return "to be started";
        case NetPhase::ReadingBootState: return "boot state";
        case NetPhase::InBootLoader: return "identified";
        case NetPhase::ChangingToBootLoader: return "reset";
        case NetPhase::BootLoaderDownload: return "new boot loader";
        case NetPhase::SystemDownload: return "new system";
        case NetPhase::BootLoaderDownloadToOthers:
        case NetPhase::SystemDownloadToOthers: return "waits for others";
        case NetPhase::ChangingToSystem: return "system starts";
        case NetPhase::CyclicSetup: return "cyclic set-up";
        case NetPhase::InitialParameters: return "parameters";
        case NetPhase::HardwareInfo: return "hardware survey";
        case NetPhase::Running: return "running";
    }
    return "";
}

/// Prints a line whenever the phases change, until the axes have all reached `Running`.
void follow_phases(sim::Plant& plant, const std::vector<motion::Axis>& axes) {
    std::string shown;
    plant.await([&] {
        std::string line;
        bool all_running = true;
        for (const motion::Axis& axis : axes) {
            const NetPhase phase = axis->network.phase;
            std::array<char, 32> cell{};
            std::snprintf(cell.data(), cell.size(), "  %2d %-17s", static_cast<int>(phase), name_of(phase));
            line += cell.data();
            all_running = all_running && phase == NetPhase::Running;
        }
        if (line != shown) demo::say("%5d ms%s", static_cast<int>(plant.now() / 1ms), line.c_str());
        shown = line;
        return all_running;
    });
}

void play(const std::filesystem::path& /*out*/) {
    sim::Plant plant;
    sim::StationDesign outdated = plant.station(2);
    outdated.drive.system = sim::build_firmware({.version = kOldVersion});
    plant.add_drive(plant.station(1));
    plant.add_drive(outdated);
    plant.add_drive(plant.station(3)).start_system();
    plant.load_manager();

    const motion::Manager manager = motion::Manager::find().value();
    std::vector<motion::Axis> axes;
    for (const char* name : {"Axis1", "Axis2", "Axis3"}) axes.push_back(manager.axis(name).value());

    demo::say("Drive 1 is up to date, drive 2 has system %04X, and drive 3 still runs from before.", kOldVersion);
    follow_phases(plant, axes);
    demo::expect(plant.drive(2).firmware.system() == plant.project.firmware(sim::FirmwareKind::System),
                 "drive 2 has burnt the project's system");
    demo::say("Drive 2 now has system %04X.", axes[1]->header.drive_version);

    demo::say("Drive 3 is unplugged for a second.");
    plant.drive(3).unplug();
    plant.run_for(1s);
    plant.drive(3).plug_in();
    follow_phases(plant, axes);

    const std::vector<krx::err_rec> errors = axes[2].take_errors();
    demo::expect(errors.size() == 1 && !axes[0].error() && !axes[1].error(), "only drive 3 reports an error");
    demo::say("Its axis reports error %u once; the other two never noticed.", static_cast<unsigned>(errors[0].number));
}

const demo::Scene scene{50, "boot", "The drive manager boots three drives and updates one's firmware", play};

}  // namespace
