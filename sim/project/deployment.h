// Builds deployment modules, which name a project's NC objects.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sim/services/module_builder.h"

namespace sim {

inline constexpr const char* kDefaultInterface = "IF3";

/// A drive channel, as a deployment names it.
struct Place {
    uint32_t node = 1;
    uint32_t channel = 1;  ///< From 1.
    std::string interface = kDefaultInterface;
    std::string interface_type = "Powerlink";
};

/// An "NcObject" element: `NcObject::axis("Feed", {.node = 2}).with("KorvexParameterModule", "feedpar")`.
class NcObject {
public:
    static NcObject axis(const std::string& name, const Place& place = {}) { return at(name, "ncAXIS", place); }
    static NcObject virtual_axis(const std::string& name, const Place& place = {}) {
        return at(name, "ncV_AXIS", place);
    }
    static NcObject drive_module(const std::string& name, const Place& place = {}) {
        return at(name, "ncMODULE", place);
    }
    static NcObject manager(const std::string& name = "Manager");

    /// Changes an attribute where it stands, or adds it behind the others.
    NcObject& with(const std::string& attribute, const std::string& value);
    NcObject& without(const std::string& attribute);

    /// Empty for an attribute that is not there.
    std::string value(const std::string& attribute) const;

    std::string xml() const;

private:
    static NcObject at(const std::string& name, const std::string& type, const Place& place);

    std::vector<std::pair<std::string, std::string>> attributes_;
};

std::string deployment_xml(const std::vector<NcObject>& objects);

/// For `build_nc_module`.
NcModuleDesign deployment_module(const std::string& xml, const std::string& name = "KRX10MAP");

}  // namespace sim
