// A drive reports an error. The application shows its text, and a diagnostics manager fetches the documents about it.
#include <array>
#include <fstream>
#include <string>

#include "drive/include/diagnostics.h"
#include "examples/motion_library/motion_library.h"
#include "examples/scene.h"
#include "sim/project/plant.h"

namespace {

using namespace std::chrono_literals;
using krx::VdgAction;

constexpr uint16_t kLagError = 4007;
constexpr uint32_t kLagLimit = 500;

void show_error_text(sim::Plant& plant, const motion::Axis& axis) {
    constexpr uint16_t kColumns = 80;
    std::array<char, size_t{4} * kColumns> text{};
    demo::expect(axis.request_error_text(text, kColumns) == krx::NcIfResult::Ok, "the text can be asked for");
    plant.await([&] { return axis.error_text_ready(); }, 1s);
    demo::expect(axis->message.text.lines != 0, "the error has a text");
    for (size_t line = 0; line < axis->message.text.lines; ++line) demo::say("  %s", &text[line * kColumns]);
}

class DiagnosticsManager {
public:
    DiagnosticsManager(sim::Plant& plant, const motion::Manager& manager)
        : plant_(plant),
          entry_(manager
                     .ncalloc(krx::kDiagnosticsNetwork, krx::kPseudoNode,
                              static_cast<uint16_t>(krx::NcAllocType::Pseudo),
                              static_cast<uint16_t>(krx::NcPseudoIndex::Diagnostics))
                     .as<krx::VdgActionEntry>()) {
        demo::expect(entry_ != nullptr, "the manager has a diagnostics interface");
    }

    /// Asks for a document, copies it, and has the manager's copy released.
    std::string fetch(VdgAction action, uint32_t ident = 0) {
        const krx::VdgXmlText text = run(action, ident);
        std::string document(text.address, text.length);
        run(release_of(action), ident);
        return document;
    }

private:
    krx::VdgXmlText run(VdgAction action, uint32_t ident) {
        krx::VdgMotionActionRec record{};
        demo::expect(entry_(ident, action, &record) == 0, "the action is queued");
        plant_.await([&] { return record.status != krx::VdgStatus::Busy; }, 1s);
        demo::expect(record.status == krx::VdgStatus::Done, "the action succeeds");
        return record.output;
    }

    sim::Plant& plant_;
    krx::VdgActionEntry entry_;
};

uint32_t ident_of(const std::string& object_list, const std::string& name) {
    const std::string attribute = "Ident=\"";
    const size_t at = object_list.find(attribute, object_list.find(" Name=\"" + name + "\""));
    demo::expect(at != std::string::npos, "the axis is in the object list");
    return std::stoul(object_list.substr(at + attribute.size()), nullptr, 16);
}

void play(const std::filesystem::path& out) {
    sim::Plant plant;
    plant.boot({.drives = 2});
    const motion::Manager manager = motion::Manager::find().value();
    const motion::Axis axis = manager.axis("Axis2").value();

    plant.drive(2).axis().raise_error(kLagError, kLagLimit);
    plant.await([&] { return axis.error().has_value(); }, 1s);
    demo::say("Drive 2 reports error %u, and the application asks for its text:",
              static_cast<unsigned>(axis.error().value().number));
    show_error_text(plant, axis);

    DiagnosticsManager diagnostics(plant, manager);
    const std::string objects = diagnostics.fetch(VdgAction::NcObjList);
    const std::string errors = diagnostics.fetch(VdgAction::ErrorInfo, ident_of(objects, "Axis2"));
    demo::expect(errors.find("Number=\"" + std::to_string(kLagError)) != std::string::npos, "the error is listed");
    demo::say("The diagnostics manager sees it too:");
    demo::say("  %s", diagnostics.fetch(VdgAction::GetBasicInfo).c_str());

    std::ofstream(out / "objects.xml") << objects << '\n';
    std::ofstream(out / "errors.xml") << errors << '\n';
}

const demo::Scene scene{90, "diagnose", "A drive error reaches the application and the diagnostics manager", play};

}  // namespace
