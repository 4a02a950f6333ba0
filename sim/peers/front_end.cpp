#include "sim/peers/front_end.h"

#include <cstring>
#include <span>
#include <stdexcept>

#include "sim/kernel/service.h"
#include "sim/services/component_service.h"
#include "sim/services/service_registry.h"

namespace sim {
namespace {

using Container = qval_var_container_t;

template <typename Number>
void store(Container& container, Number number) {
    std::memcpy(&container.value, &number, sizeof number);
}

template <typename Number>
Number load(const Container& container) {
    Number number;
    std::memcpy(&number, &container.value, sizeof number);
    return number;
}

/// A text stays the value's.
Container encode(const Value& value) {
    Container container{.type = value.type};
    switch (value.type) {
        case IEC_NONE: break;
        case IEC_STRING: container.value.text = std::get<std::string>(value.content).c_str(); break;
        case IEC_REAL: store(container, static_cast<float>(value.real())); break;
        case IEC_LREAL: store(container, value.real()); break;
        default: store(container, value.integer());
    }
    return container;
}

template <typename Element>
std::span<const Element> elements_of(const Container& array) {
    return {static_cast<const Element*>(array.value.elements), array.count};
}

template <typename Number>
std::vector<Number> numbers_of(const Container& array) {
    return {elements_of<Number>(array).begin(), elements_of<Number>(array).end()};
}

decltype(Value::content) array_content_of(const Container& array) {
    if (array.type == IEC_LREAL) return numbers_of<double>(array);
    if (array.type != IEC_STRING) return numbers_of<int64_t>(array);
    std::vector<std::string> texts;
    for (const auto& element : elements_of<_qval_string_impl_t>(array)) {
        if (element.text == nullptr) trap("hands out an array with an element that was never set");
        texts.emplace_back(element.text);
    }
    return texts;
}

decltype(Value::content) content_of(const Container& container) {
    if ((container.flags & QVAL_FLAG_ARRAY) != 0) return array_content_of(container);
    switch (container.type) {
        case IEC_NONE: return {};
        case IEC_STRING: return std::string(container.value.text);
        case IEC_REAL: return double{load<float>(container)};
        case IEC_LREAL: return load<double>(container);
        case IEC_DINT: return int64_t{load<int32_t>(container)};
        default: return load<int64_t>(container);
    }
}

/// Frees the container.
Value take(Container& container) {
    Value value;
    value.type = container.type;
    value.content = content_of(container);
    service<ComponentService>().free(container);
    return value;
}

}  // namespace

std::vector<Declaration> Declaration::members() const {
    const qval_typedecl_base_t* const* array = nullptr;
    const int32_t count = raw->operations->GetRawMemberArray(raw, &array);
    std::vector<Declaration> found;
    for (const qval_typedecl_base_t* const each : std::span(array, count)) found.push_back({each});
    return found;
}

Declaration Declaration::member(const std::string& wanted) const {
    for (const Declaration& each : members()) {
        if (each.name() == wanted) return each;
    }
    throw std::out_of_range(name() + " has no member " + wanted);
}

History::Sample History::read(int32_t action, uint64_t time) const {
    Container out{};
    const uint32_t status = iterator_->operations->ReadHdaValue(raw(), QVAL_READ_HDA_ACTION{action}, &time, &out);
    return {status, time, take(out)};
}

std::optional<ComponentObject> ComponentObject::find(const std::string& name) {
    for (KX::IAbstractService* const entry : service<ServiceRegistry>().services()) {
        if (!entry->hasInterface(QVAL_SERVICE_INTERFACE)) continue;
        qval_instance_base_t* const instance = static_cast<QvalRegistryEntry*>(entry)->instance;
        if (instance->name == name) return ComponentObject{instance};
    }
    return std::nullopt;
}

Reply ComponentObject::read(const std::string& property) const {
    Container out{};
    const uint32_t status = raw->operations->GetVal(raw, property.c_str(), &out);
    return {status, {take(out)}};
}

Value ComponentObject::get(const std::string& property) const {
    Reply reply = read(property);
    if (reply.status != 0) throw std::runtime_error("cannot read " + property);
    return std::move(reply.values.front());
}

uint32_t ComponentObject::set(const std::string& property, const Value& value) const {
    const Container in = encode(value);
    return raw->operations->SetVal(raw, property.c_str(), &in);
}

Reply ComponentObject::invoke(const std::string& method, const std::vector<Value>& inputs, size_t outputs) const {
    std::vector<Container> in;
    for (const Value& input : inputs) in.push_back(encode(input));
    std::vector<Container> out(outputs);
    Reply reply{};
    reply.status = raw->operations->Invoke(raw, method.c_str(), std::ssize(in), in.data(), std::ssize(out), out.data());
    for (Container& output : out) reply.values.push_back(take(output));
    return reply;
}

std::unique_ptr<History> ComponentObject::history(const char* member, uint32_t* status) const {
    const auto factory = reinterpret_cast<qval_hda_factory_t>(raw->operations->InternalCmd(raw, QVAL_CMD_HDA_FACTORY));
    qval_hda_iter_base_t* iterator = nullptr;
    const uint32_t answer = factory(raw, member, &iterator);
    if (status != nullptr) *status = answer;
    return iterator != nullptr ? std::make_unique<History>(iterator) : nullptr;
}

}  // namespace sim
