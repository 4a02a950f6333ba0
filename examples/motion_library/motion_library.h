// A very small motion library, to show how one is written against the drive manager. It knows the platform's anchor
// chain and drive/include/, and nothing else of the manager.
//
// No call waits. An action answers `Ok` when the manager has taken it and `Busy` when it is to be tried again in a
// later cycle; how it ends shows in the object's application structure, and a failure in its error records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "drive/include/actions.h"
#include "drive/include/axis_struct.h"
#include "drive/include/entry_record.h"
#include "drive/include/manager_struct.h"
#include "drive/include/module_struct.h"
#include "drive/include/requests.h"
#include "drive/include/trace_struct.h"

namespace motion {

/// What all NC objects can do. An object refers to memory of the manager and is cheap to copy.
class Object {
public:
    Object(krx::NcStructHeader& handle, krx::NcMsgBlock& message) : handle_(&handle), message_(&message) {}

    krx::NcStructHeader* handle() const { return handle_; }

    krx::NcIfResult action(krx::NcSubject subject, krx::NcAction action) const;

    /// The oldest error or warning that has not been acknowledged.
    std::optional<krx::err_rec> error() const;
    krx::NcIfResult acknowledge() const;

    /// Acknowledges all errors and warnings, and returns them oldest first.
    std::vector<krx::err_rec> take_errors() const;

    /// Has the text of `error()` written into `buffer`, as NUL-terminated lines that are `columns` bytes apart.
    krx::NcIfResult request_error_text(std::span<char> buffer, uint16_t columns) const;
    bool error_text_ready() const;

private:
    krx::NcStructHeader* handle_;
    krx::NcMsgBlock* message_;
};

/// An object that also leads to its application structure: `axis->monitor.position`.
template <typename Structure>
class ObjectWith : public Object {
public:
    explicit ObjectWith(Structure& structure) : Object(structure.header, structure.message), structure_(&structure) {}

    Structure& operator*() const { return *structure_; }
    Structure* operator->() const { return structure_; }

private:
    Structure* structure_;
};

using DriveModule = ObjectWith<krx::NcModuleStruct>;
using Trace = ObjectWith<krx::NcTraceStruct>;
using ManagerObject = ObjectWith<krx::NcManagerStruct>;

/// An axis or a virtual axis. Each comment names what tells of the end.
class Axis : public ObjectWith<krx::NcAxisStruct> {
public:
    using ObjectWith::ObjectWith;

    /// Sends all parameter groups of the structure to the drive: `global.initialised`.
    krx::NcIfResult init() const;

    /// `controller.on`
    krx::NcIfResult switch_on() const;
    krx::NcIfResult switch_off() const;

    /// `homing.done`
    krx::NcIfResult home(int32_t position) const;

    /// `basis_move.in_position`
    krx::NcIfResult move(int32_t target, float speed) const;

    /// `standing()`
    krx::NcIfResult halt() const;
    bool standing() const;

    /// `service_ended()`. The value must stay in place until then; a text that is read arrives in `service.text`.
    krx::NcIfResult write_parameter(krx::DrvParId id, const void* value) const;
    krx::NcIfResult read_parameter(krx::DrvParId id, void* value) const;
    krx::NcIfResult write_parameter_text(krx::DrvParId id, std::string_view text) const;
    krx::NcIfResult read_parameter_text(krx::DrvParId id) const;
    bool service_ended() const;

    /// Issues an action that takes a record of requests.h, which tells of the end itself.
    krx::NcIfResult request(krx::NcSubject subject, krx::NcAction action, void* record) const;

private:
    krx::NcIfResult service(krx::NcAction action, krx::DrvParId id, void* value) const;
};

/// Where a drive channel is.
struct Address {
    uint8_t node = 1;
    uint8_t channel = 1;  ///< 1 to 3.
    uint8_t interface_index = 0;
    krx::NcDriveKind kind = krx::NcDriveKind::Powerlink;
};

/// What the manager answers to an allocation.
struct Allocation {
    krx::NcIfResult result = krx::NcIfResult::NotFound;
    uint32_t address = 0;

    template <typename Pointer>
    Pointer as() const {
        return reinterpret_cast<Pointer>(address);
    }
};

/// The way into the drive manager. It hands out the objects of a drive that cannot be started too, so that their
/// errors can be read.
class Manager {
public:
    /// Nothing while no manager is ready.
    static std::optional<Manager> find();

    /// By the access name that the deployment gives it.
    std::optional<Axis> axis(const char* name) const;
    std::optional<Axis> axis(const Address& address) const;
    std::optional<Axis> virtual_axis(const Address& address) const;
    std::optional<DriveModule> drive_module(const Address& address) const;
    std::optional<Trace> trace() const;
    std::optional<ManagerObject> manager_object() const;

    /// One of the further entries, such as `entry<NcCncActionEntry>(NcPseudoIndex::CncAction)`. Null if it is missing.
    template <typename Pointer>
    Pointer entry(krx::NcPseudoIndex index) const {
        return pseudo_request(index).as<Pointer>();
    }

    /// The two published entries as they are.
    Allocation ncalloc(uint16_t network, uint16_t node, uint16_t type, uint16_t index) const;
    Allocation ncaccess(const char* name, uint8_t mode = 0) const;

    /// The first argument of some further entries.
    krx::nc_list* record() const { return element_->manager; }

private:
    explicit Manager(const krx::nc_list_ele& element) : element_(&element) {}

    Allocation drive_object(const Address& address, krx::NcObjType type) const;
    Allocation global_object(krx::NcObjType type) const;
    Allocation pseudo_request(krx::NcPseudoIndex index) const;

    const krx::nc_list_ele* element_;
};

}  // namespace motion
