#include "sim/services/variables.h"

#include "sim/kernel/service.h"

namespace sim {
namespace {

constexpr uint32_t kTypeModule = 1;  // All programs share one section.
constexpr int kNotFound = 1;

template <typename Kind>
const Kind* declared_as(const DataTypeSection* section, uint32_t index) {
    if (section == nullptr || index >= section->types.size()) trap("no such declared type");
    return std::get_if<Kind>(&section->types[index]);
}

}  // namespace

DataTypeRef Variables::declare(const decltype(DataTypeSection::types)::value_type& type) {
    section_.types.push_back(type);
    return {.module = kTypeModule, .index = section_.types.size() - 1};
}

DataTypeRef Variables::derive(IEC_TYPE base, uint32_t count) {
    return declare(DerivedTypeInfo{.type = base, .count = count});
}

DataTypeRef Variables::derive(DataTypeRef base, uint32_t count) {
    return declare(DerivedTypeInfo{.index = base.index, .count = count});
}

DataTypeRef Variables::declare_enumeration() {
    return declare(DataTypeSection::Enumeration{});
}

DataTypeRef Variables::declare_structure() {
    return declare(DataTypeSection::Structure{});
}

const VariableInfo* Variables::find(const std::string& name) const {
    const auto variable = variables_.find(name);
    return variable != variables_.end() ? &variable->second : nullptr;
}

const DataTypeSection* Variables::section(uint32_t module) const {
    return module == kTypeModule ? &section_ : nullptr;
}

extern "C" {

int PVx_access(const char* name, VariableInfo* info) {
    if (call_fails(__func__)) return kNotFound;
    const VariableInfo* const variable = service<Variables>().find(name);
    if (variable == nullptr) return kNotFound;
    *info = *variable;
    return 0;
}

const DataTypeSection* dtsGetDtSection(uint32_t module) {
    return call_fails(__func__) ? nullptr : service<Variables>().section(module);
}

bool dtsDtIsDerived(const DataTypeSection* section, uint32_t index) {
    platform_call(__func__);
    return declared_as<DerivedTypeInfo>(section, index) != nullptr;
}

bool dtsDtIsEnum(const DataTypeSection* section, uint32_t index) {
    platform_call(__func__);
    return declared_as<DataTypeSection::Enumeration>(section, index) != nullptr;
}

int dtsDerivedDtGetType(const DataTypeSection* section, uint32_t index, DerivedTypeInfo* base) {
    if (call_fails(__func__)) return kNotFound;
    const auto* const derived = declared_as<DerivedTypeInfo>(section, index);
    if (derived == nullptr) return kNotFound;
    *base = *derived;
    return 0;
}

}  // extern "C"

}  // namespace sim
