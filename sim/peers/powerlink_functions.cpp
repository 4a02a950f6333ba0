// The functions of platform/powerlink.h. One that a test makes fail returns pl::kNoResources.
#include "sim/peers/powerlink_driver.h"

namespace {

// The functions below hold no state of their own. Variables, channels and handles live in the
// driver that this returns, so what one call opens a later one finds again by its handle.
sim::PowerlinkDriver& driver() {
    return sim::service<sim::PowerlinkDriver>();
}

}  // namespace

extern "C" {

pl::Status plConfig(const char* /*interface*/, const void* /*configuration*/, uint32_t /*size*/) {
    sim::platform_call(__func__);
    return pl::kNotImplemented;  // The interfaces are configured with the project.
}

pl::Status plCECreate(const char* name, void* memory, int8_t task_class, uint32_t* handle) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    // The driver takes the handle by reference, so a null pointer has to be turned away before it
    // is dereferenced.
    if (name == nullptr || memory == nullptr || handle == nullptr) return pl::kBadArgument;
    return driver().create_variable(name, memory, task_class, *handle);
}

pl::Status plCEDelete(uint32_t handle) {
    sim::platform_call(__func__);
    return driver().variables.remove(handle) ? pl::kOk : pl::kBadHandle;
}

uint32_t plState(uint32_t ident) {
    sim::platform_call(__func__);
    return driver().state(ident);
}

pl::Status plAction(uint32_t ident, pl::Action action, void* data, uint32_t size) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    // An action without a record may pass null with size 0, which becomes an empty span; null with
    // size 4 is refused.
    if (data == nullptr && size != 0) return pl::kBadArgument;
    return driver().action(ident, action, {static_cast<uint8_t*>(data), size});
}

pl::Status plAcycOpen(const char* name, uint32_t mode, uint32_t* handle) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    if (name == nullptr || handle == nullptr) return pl::kBadArgument;
    return driver().open(name, mode, *handle);
}

pl::Status plAcycClose(uint32_t handle) {
    sim::platform_call(__func__);
    // The lookup gives null for a channel that is already closed, so closing a handle twice
    // returns pl::kBadHandle the second time.
    auto* channel = driver().channel(handle);
    if (channel == nullptr) return pl::kBadHandle;
    // Only the flag changes: the entry stays in the driver's list.
    channel->open = false;
    return pl::kOk;
}

pl::Status plAcycWrite(uint32_t handle, const void* telegram, uint32_t length, uint32_t* written) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    if (telegram == nullptr || written == nullptr) return pl::kBadArgument;
    // Writing is all or nothing for the caller: 20 bytes accepted report 20 written, and any other
    // status reports 0.
    const pl::Status status = driver().write(handle, {static_cast<const uint8_t*>(telegram), length});
    *written = status == pl::kOk ? length : 0;
    return status;
}

pl::Status plAcycRead(uint32_t handle, void* buffer, uint32_t length, uint32_t* received) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    if (buffer == nullptr || received == nullptr) return pl::kBadArgument;
    *received = 0;
    // `length` is the room in the buffer; the count starts from zero, so a read that delivers
    // nothing leaves it at 0.
    return driver().read(handle, {static_cast<uint8_t*>(buffer), length}, *received);
}

pl::Status plAcycInvite(uint32_t handle) {
    sim::platform_call(__func__);
    return driver().channel(handle) != nullptr ? pl::kOk : pl::kBadHandle;  // These drives answer uninvited.
}

pl::Status plGetNodeInfo(const char* station, pl::NodeInfo* info) {
    if (sim::call_fails(__func__)) return pl::kNoResources;
    return info != nullptr ? driver().node_info(station, *info) : pl::kBadArgument;
}

}  // extern "C"
