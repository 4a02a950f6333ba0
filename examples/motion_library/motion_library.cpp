#include "examples/motion_library/motion_library.h"

#include "platform/system.h"

namespace motion {

using krx::DrvParId;
using krx::NcAction;
using krx::NcIfResult;
using krx::NcObjType;
using krx::NcSubject;

namespace {

template <typename Wrapper, typename Structure>
std::optional<Wrapper> wrap(const Allocation& allocation) {
    if (allocation.address == 0) return std::nullopt;
    return Wrapper(*allocation.as<Structure*>());
}

}  // namespace

NcIfResult Object::action(NcSubject subject, NcAction action) const {
    return krx::head_of(handle_->object).entries->ncaction_hw(handle_->object, subject, action);
}

std::optional<krx::err_rec> Object::error() const {
    const krx::NcErrorCounts& count = message_->count;
    if (count.errors == 0 && count.warnings == 0 && count.function_block == 0) return std::nullopt;
    return message_->record;
}

NcIfResult Object::acknowledge() const {
    return action(NcSubject::Message, NcAction::Acknowledge);
}

std::vector<krx::err_rec> Object::take_errors() const {
    std::vector<krx::err_rec> records;
    while (const auto record = error()) {
        records.push_back(*record);
        if (acknowledge() != NcIfResult::Ok) break;
    }
    return records;
}

NcIfResult Object::request_error_text(std::span<char> buffer, uint16_t columns) const {
    krx::NcTextRequest& text = message_->text;
    // A block that has never been used looks like one whose request is under way.
    if (text.buffer == nullptr) text.lines = 1;
    if (!error_text_ready()) return NcIfResult::Busy;
    text.format = krx::NcTextRequest::kStringLines | krx::NcTextRequest::kBreakAtBlank;
    text.columns = columns;
    text.buffer = buffer.data();
    text.buffer_size = buffer.size();
    return action(NcSubject::Message, NcAction::Text);
}

bool Object::error_text_ready() const {
    return message_->text.lines != 0 || message_->text.status != krx::NcTextStatus::Ok;
}

NcIfResult Axis::init() const {
    return action(NcSubject::Global, NcAction::Init);
}

NcIfResult Axis::switch_on() const {
    return action(NcSubject::Controller, NcAction::SwitchOn);
}

NcIfResult Axis::switch_off() const {
    return action(NcSubject::Controller, NcAction::SwitchOff);
}

NcIfResult Axis::home(int32_t position) const {
    (*this)->homing.position = position;
    return action(NcSubject::Homing, NcAction::Start);
}

NcIfResult Axis::move(int32_t target, float speed) const {
    krx::NcAxisBasisMove& basis_move = (*this)->basis_move;
    basis_move.target = target;
    basis_move.speed1 = basis_move.speed2 = speed;
    // The speeds belong to the parameter group, which has to go to the drive first.
    return action(NcSubject::DiscreteMove1, NcAction::InitAndStart);
}

NcIfResult Axis::halt() const {
    return action(NcSubject::Movement, NcAction::Stop);
}

bool Axis::standing() const {
    return (*this)->move.kind == krx::NcMoveKind::Standstill;
}

NcIfResult Axis::write_parameter(DrvParId id, const void* value) const {
    return service(NcAction::Write, id, const_cast<void*>(value));
}

NcIfResult Axis::read_parameter(DrvParId id, void* value) const {
    return service(NcAction::Read, id, value);
}

NcIfResult Axis::write_parameter_text(DrvParId id, std::string_view text) const {
    auto& field = (*this)->service.text;
    if (text.size() >= field.size()) return NcIfResult::InvalidLength;
    field = {};
    text.copy(field.data(), text.size());
    return service(NcAction::WriteText, id, nullptr);
}

NcIfResult Axis::read_parameter_text(DrvParId id) const {
    return service(NcAction::ReadText, id, nullptr);
}

bool Axis::service_ended() const {
    return (*this)->service.result != krx::NcServiceRecord::kPending;
}

// The manager copies the service record when it takes an action, so the record is free again at once.
NcIfResult Axis::request(NcSubject subject, NcAction action, void* record) const {
    (*this)->service.data = record;
    return Object::action(subject, action);
}

NcIfResult Axis::service(NcAction action, DrvParId id, void* value) const {
    (*this)->service.par_id = id;
    return request(NcSubject::Service, action, value);
}

std::optional<Manager> Manager::find() {
    const auto* element = static_cast<const krx::nc_list_ele*>(GetRpsAnchorAddress(0)->nc_manager_chain);
    if (element == nullptr || element->kind != krx::nc_list_ele::kKind) return std::nullopt;
    while (element != nullptr && element->identifier != krx::nc_list_ele::kIdentifier) element = element->next;
    if (element == nullptr || element->ncalloc_hw == nullptr) return std::nullopt;
    return Manager(*element);
}

std::optional<Axis> Manager::axis(const char* name) const {
    const Allocation allocation = ncaccess(name);
    if (allocation.address == 0) return std::nullopt;
    const NcObjType type = allocation.as<krx::NcStructHeader*>()->type;
    if (type != NcObjType::Axis && type != NcObjType::VirtualAxis) return std::nullopt;
    return wrap<Axis, krx::NcAxisStruct>(allocation);
}

std::optional<Axis> Manager::axis(const Address& address) const {
    return wrap<Axis, krx::NcAxisStruct>(drive_object(address, NcObjType::Axis));
}

std::optional<Axis> Manager::virtual_axis(const Address& address) const {
    return wrap<Axis, krx::NcAxisStruct>(drive_object(address, NcObjType::VirtualAxis));
}

std::optional<DriveModule> Manager::drive_module(const Address& address) const {
    return wrap<DriveModule, krx::NcModuleStruct>(drive_object(address, NcObjType::Module));
}

std::optional<Trace> Manager::trace() const {
    return wrap<Trace, krx::NcTraceStruct>(global_object(NcObjType::Trace));
}

std::optional<ManagerObject> Manager::manager_object() const {
    return wrap<ManagerObject, krx::NcManagerStruct>(global_object(NcObjType::Manager));
}

Allocation Manager::ncalloc(uint16_t network, uint16_t node, uint16_t type, uint16_t index) const {
    Allocation allocation;
    allocation.result = element_->ncalloc_hw(network, node, type, index, &allocation.address, record());
    return allocation;
}

Allocation Manager::ncaccess(const char* name, uint8_t mode) const {
    Allocation allocation;
    allocation.result = element_->ncaccess_hw(mode, name, &allocation.address, record());
    return allocation;
}

Allocation Manager::drive_object(const Address& address, NcObjType type) const {
    return ncalloc(static_cast<uint16_t>(address.kind), krx::node_address(address.interface_index, address.node),
                   static_cast<uint16_t>(type), address.channel);
}

Allocation Manager::global_object(NcObjType type) const {
    return ncalloc(krx::kGlobalNetwork, krx::kGlobalNode, static_cast<uint16_t>(type), 1);
}

Allocation Manager::pseudo_request(krx::NcPseudoIndex index) const {
    const uint16_t network = index == krx::NcPseudoIndex::Diagnostics ? krx::kDiagnosticsNetwork : krx::kGlobalNetwork;
    return ncalloc(network, krx::kPseudoNode, static_cast<uint16_t>(krx::NcAllocType::Pseudo),
                   static_cast<uint16_t>(index));
}

}  // namespace motion
