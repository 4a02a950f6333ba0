// The parameter store, and the parameters that are not plain signed values.
#include "sim/peers/parameter_store.h"

namespace sim {
namespace {

using namespace wire;

struct Row {
    uint16_t id;
    ParameterStore::Declaration declaration;
};

constexpr uint32_t kLabelLength = 14;

constexpr Row kBuiltIn[] = {
    {par::kStopRamp, {.type = DataType::Uint8, .indices = {par::kStopIndex}}},
    {par::kStopControllerState, {.type = DataType::Uint8, .indices = {par::kStopIndex}}},
    {par::kVirtualStopRamp, {.type = DataType::Uint8, .indices = {par::kVirtualStopIndex}}},
    {par::kRippleValue, {.type = DataType::Real, .indices = {par::kRippleIndex}}},
    {par::kSpeed, {.type = DataType::Real}},
    {par::kVirtualSpeed, {.type = DataType::Real}},
    {par::kCycleCount, {.type = DataType::Uint32}},
    {par::kLabel, {.block = true, .fixed_length = kLabelLength}},
    {par::kCam, {.block = true, .indices = {par::kCamIndex}}},
    {par::kSequence, {.block = true, .indices = {par::kSequenceIndex}}},
    {par::kUserBlock, {.block = true, .indices = {par::kUserBlockIndex1, par::kUserBlockIndex2}}},
};

}  // namespace

// What the drive declared wins over the built-in row of the same id; with neither, the default
// makes it a plain Int32 without indices.
ParameterStore::Declaration ParameterStore::declaration(uint16_t id) const {
    if (const auto found = declared_.find(id); found != declared_.end()) return found->second;
    const auto* row = std::ranges::find(kBuiltIn, id, &Row::id);
    return row != std::end(kBuiltIn) ? row->declaration : Declaration{};
}

ParameterStore::Index ParameterStore::current_index(uint16_t id) const {
    Index index = declaration(id).indices;
    for (uint16_t& entry : index) {
        // Replaces an index parameter's id by its value: with 3 in kCamIndex, kCam gets {3, 0}.
        // The explicit empty index ends the recursion, as it keeps find() from calling back here.
        // An index parameter never written counts as 0.
        if (entry != 0) entry = get<uint16_t>(entry, Index{});
    }
    return index;
}

const Bytes* ParameterStore::find(uint16_t id, std::optional<Index> index) const {
    // An index given by the caller is used as it is, even if the id has no index parameters.
    const auto found = values_.find({id, index ? *index : current_index(id)});
    return found != values_.end() ? &found->second : nullptr;
}

Bytes ParameterStore::bytes(uint16_t id, std::optional<Index> index) const {
    const Bytes* value = find(id, index);
    return value != nullptr ? *value : Bytes{};
}

void ParameterStore::set_bytes(uint16_t id, Bytes bytes, std::optional<Index> index) {
    // Without an index the value is filed under what the index parameters hold now. Changing them
    // later selects another entry and leaves this one in place.
    values_[{id, index ? *index : current_index(id)}] = std::move(bytes);
}

}  // namespace sim
