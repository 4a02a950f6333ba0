// Builds deployment modules.
#include "sim/project/deployment.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kDeploymentType = 28;

using Attribute = std::pair<std::string, std::string>;

}  // namespace

// The attributes appear in the XML in this order. Node and channel are written as given, so the
// channel counts from 1.
NcObject NcObject::at(const std::string& name, const std::string& type, const Place& place) {
    return NcObject()
        .with("Name", name)
        .with("Type", type)
        .with("InterfaceType", place.interface_type)
        .with("InterfaceName", place.interface)
        .with("NodeNumber", std::to_string(place.node))
        .with("Channel", std::to_string(place.channel));
}

NcObject NcObject::manager(const std::string& name) {
    return NcObject().with("Name", name).with("Type", "ncMANAGER");
}

// Keeps names unique, on which `value` relies when it stops at the first match. It returns the
// object itself, so calls can be chained.
NcObject& NcObject::with(const std::string& attribute, const std::string& value) {
    const auto found = std::ranges::find(attributes_, attribute, &Attribute::first);
    if (found != attributes_.end()) {
        found->second = value;
    } else {
        attributes_.emplace_back(attribute, value);
    }
    return *this;
}

NcObject& NcObject::without(const std::string& attribute) {
    // Removing an attribute that is not there changes nothing.
    std::erase_if(attributes_, [&](const Attribute& candidate) { return candidate.first == attribute; });
    return *this;
}

std::string NcObject::value(const std::string& attribute) const {
    const auto found = std::ranges::find(attributes_, attribute, &Attribute::first);
    // An attribute set to an empty text gives the same result as a missing one.
    return found != attributes_.end() ? found->second : "";
}

std::string NcObject::xml() const {
    std::string text = "<NcObject";
    // Names and values go in as they stand, without escaping. `with("Channel", "2")` adds `
    // Channel="2"`.
    for (const auto& [name, value] : attributes_) text += " " + name + "=\"" + value + "\"";
    return text + " />";
}

// Without objects the result is still a complete document with an empty root element.
std::string deployment_xml(const std::vector<NcObject>& objects) {
    std::string text = "<?xml version=\"1.0\"?>\n<NcDeployment>\n";
    for (const NcObject& object : objects) text += "  " + object.xml() + "\n";
    return text + "</NcDeployment>\n";
}

// Takes any text, not only that of `deployment_xml`, so a test can supply its own XML.
NcModuleDesign deployment_module(const std::string& xml, const std::string& name) {
    return {.name = name, .nc_type = kDeploymentType, .data = blob_of(xml)};
}

}  // namespace sim
