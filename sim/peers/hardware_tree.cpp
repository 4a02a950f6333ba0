// The hardware tree and its dump.
#include "sim/peers/hardware_tree.h"

#include <algorithm>

#include "sim/kernel/service.h"
#include "sim/kernel/symbols.h"

namespace sim {
namespace {

std::list<hwtree::File>::iterator open_file(const hwtree::File* file) {
    auto& files = service<HardwareTree>().open_files;
    const auto found = std::ranges::find_if(files, [file](const hwtree::File& open) { return &open == file; });
    if (found == files.end()) trap("a stream that is not open");
    return found;
}

hwtree::File* open_stream(const char* path, const char* mode) {
    if (call_fails("fopen") || mode[0] != 'w') return nullptr;
    return &service<HardwareTree>().open_files.emplace_back(hwtree::File{path, {}});
}

int32_t close_stream(hwtree::File* file) {
    platform_call("fclose");
    HardwareTree& tree = service<HardwareTree>();
    const auto closing = open_file(file);
    tree.files[closing->path] = closing->text;
    tree.open_files.erase(closing);
    return 0;
}

}  // namespace

HardwareTree::HardwareTree() {
    service<Symbols>().publish<hwtree::OpenFile>("fopen", open_stream);
    service<Symbols>().publish<hwtree::CloseFile>("fclose", close_stream);
}

bool HardwareTree::enter(const std::string& station, const hwtree::Component& component) {
    const auto prepared = stations.find(station);
    if (prepared == stations.end()) return false;

    Component entry{component.type_name != nullptr ? component.type_name : "", component.kind, component.index, {}};
    for (const hwtree::Attribute* next = component.attributes; next != nullptr && next->name != nullptr; ++next) {
        entry.attributes[next->name] = next->text != nullptr ? next->text : std::to_string(next->number);
    }
    std::erase_if(prepared->second,
                  [&](const Component& old) { return old.type_name == entry.type_name && old.index == entry.index; });
    prepared->second.push_back(std::move(entry));
    return true;
}

std::string HardwareTree::text() const {
    std::string text;
    for (const auto& [station, components] : stations) {
        text += station + "\n";
        for (const Component& component : components) {
            if (!component.type_name.empty()) {
                text += "  " + component.type_name + " " + std::to_string(component.index) + "\n";
            }
            for (const auto& [name, value] : component.attributes) text += "    " + name + " = " + value + "\n";
        }
    }
    return text;
}

}  // namespace sim

extern "C" int32_t hwtreeShowEx(hwtree::File* file, uint32_t /*what*/, uint32_t /*start*/, uint32_t /*recursive*/) {
    if (sim::call_fails(__func__)) return -1;
    if (sim::in_cyclic_context()) sim::trap("hwtreeShowEx in a cyclic context");
    sim::open_file(file)->text += sim::service<sim::HardwareTree>().text();
    return 0;
}
