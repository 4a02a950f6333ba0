// A motion library sends a cam to two drives and reads it back, has a parameter table filled in with a drive's values,
// and saves the network trace, in which all of this can be followed.
#include <numeric>
#include <string>
#include <vector>

#include "examples/motion_library/motion_library.h"
#include "examples/plc_steps.h"
#include "examples/scene.h"
#include "sim/project/parameter_modules.h"
#include "sim/project/plant.h"
#include "sim/services/files.h"

namespace {

using namespace std::chrono_literals;
using krx::NcAction;
using krx::NcSubject;

constexpr uint16_t kCamNumber = 1;

// `done` has to be the flag that belongs to this subject, such as data_block.done or
// net_trace.save.done, because the wait watches it once the action has been taken.
void carry_out(sim::Plant& plant, const motion::Object& object, NcSubject subject, NcAction action, const uint8_t& done,
               const char* expectation) {
    const auto act = [&] { return object.action(subject, action); };
    demo::command(plant, object, expectation, act, done);
}

void send_cams(sim::Plant& plant, const std::vector<motion::Axis>& axes, const std::vector<uint8_t>& cam) {
    const sim::Duration start = plant.now();
    // Sized once, because the manager is given the addresses of the elements and reports the end
    // in them; growing the vector could move them. All requests share the bytes of `cam`, which
    // must stay in place until the waits are over.
    std::vector<krx::NcDataBlockRequest> requests(axes.size(), {.length = cam.size(), .data = cam.data()});
    for (size_t n = 0; n < axes.size(); ++n) {
        requests[n].index = kCamNumber;
        demo::expect(axes[n].request(NcSubject::Cam, NcAction::Download, &requests[n]) == krx::NcIfResult::Ok,
                     "the manager takes the cam");
    }
    // This is a loop of its own because waiting in the one above would send the cams one after
    // another. A drive that has finished early adds hardly anything to the total time.
    for (size_t n = 0; n < axes.size(); ++n) demo::await(plant, axes[n], "the drive gets the cam", requests[n].done);
    demo::say("A cam of %zu bytes reaches %zu drives side by side, in %d ms.", cam.size(), axes.size(),
              static_cast<int>((plant.now() - start) / 1ms));
}

void read_cam_back(sim::Plant& plant, const motion::Axis& axis, const std::vector<uint8_t>& cam) {
    // Has its full size before its address is taken below, and must not be resized until the read
    // has ended.
    std::vector<uint8_t> copy(cam.size());
    axis->data_block = {.par_id = krx::DrvParId::CamData,
                        .index = {{{krx::DrvParId::CamIndex, kCamNumber}}},
                        .buffer_size = copy.size(),
                        .buffer = copy.data()};
    carry_out(plant, axis, NcSubject::DataBlock, NcAction::Read, axis->data_block.done, "the cam is read");
    demo::expect(copy == cam, "the cam comes back as it was sent");
    demo::say("Read back from drive 2, it is the same.");
}

void upload_table(sim::Plant& plant, const motion::Axis& axis) {
    // Parameter 119 gets a known value in drive 1, and the table starts with "?" in both places,
    // so the values that are compared below must have been filled in by the upload.
    plant.drive(1).parameters().set<int32_t>(119, 5000);
    sim::Files& files = plant.service<sim::Files>();
    files.write("RESULTS", "drive1.xml", sim::parameter_xml({{119, "?"}, {1171, "?"}}));

    axis->data_block = {.device = {"RESULTS"}, .name = {"drive1.xml"}, .type = krx::NcDataObjectType::File};
    carry_out(plant, axis, NcSubject::ParTable, NcAction::Upload, axis->data_block.done, "the table is uploaded");
    // read() gives an optional, so a file that is missing compares unequal and fails here too.
    demo::expect(files.read("RESULTS", "drive1.xml") == sim::parameter_xml({{119, "5000"}, {1171, "SIM-DRIVE"}}),
                 "the table holds the drive's values");
    demo::say("The %u parameters of the table drive1.xml now have the values of drive 1.", axis->data_block.length);
}

void save_network_trace(sim::Plant& plant, const motion::ManagerObject& manager) {
    krx::NcDataObject& file = manager->net_trace.save;
    file = {.name = {"network"}, .device = {"RESULTS"}, .type = krx::NcDataObjectType::File};
    carry_out(plant, manager, NcSubject::NetworkTrace, NcAction::Save, file.done, "the network trace is saved");
    // value() throws if there is no such file, and an exception fails the demo.
    const std::string saved = plant.service<sim::Files>().read("RESULTS", "network.bin").value();
    demo::say("The network trace is saved as network.bin (%zu bytes).", saved.size());
}

void play(const std::filesystem::path& out) {
    sim::Plant plant;
    plant.service<sim::Files>().add_device("RESULTS", out);
    plant.project.configuration.parallel_cam_transfer = 1;
    plant.boot({.drives = 2});

    const motion::Manager manager = motion::Manager::find().value();
    const std::vector axes{manager.axis("Axis1").value(), manager.axis("Axis2").value()};
    std::vector<uint8_t> cam(8192);
    // The bytes count up and wrap from 255 to 0: byte 300 holds 44. Data shifted by less than 256
    // bytes would therefore show in the comparison of read_cam_back().
    std::iota(cam.begin(), cam.end(), 0);

    send_cams(plant, axes, cam);
    read_cam_back(plant, axes[1], cam);
    upload_table(plant, axes[0]);
    // Comes last, so that the trace can hold the transfers above.
    save_network_trace(plant, manager.manager_object().value());
}

const demo::Scene scene{70, "transfers", "Cams and parameter tables move, and the network trace is saved", play};

}  // namespace
