#include "trace/engine/TraceSrvcs.h"

#include <algorithm>
#include <mutex>

#include "trace/support/System.h"

namespace {

constexpr uint32_t UnlockTaskPriority = 78;
constexpr uint32_t UnlockEvent = 1;
constexpr uint32_t AwaitedEvents = 0xFFFF;
constexpr uint32_t WorkEvents = 0xFF;
constexpr int32_t EventTimeoutUsecs = 30'000'000;

/// More than an object has holders, each of which queues at most one request for it.
constexpr size_t RequestsPerObject = 8;

}  // namespace

void EnterTraceMutex() {
    Resources.mutex().lock();
}

void LeaveTraceMutex() {
    Resources.mutex().unlock();
}

RtkStatus SetupUnlockProcessor(RtkIdent* task) {
    return Resources.startUnlockTask(task);
}

ITraceSrvc::ITraceSrvc() {
    Resources.add(*this);
}

ITraceSrvc::~ITraceSrvc() {
    Resources.remove(*this);
}

void ITraceSrvc::triggerUnlock(uint32_t value, bool defer) {
    Resources.enqueue(*this, value);
    if (defer || InCyclicContext()) {
        Resources.wakeUnlockTask();
    } else {
        Resources.runQueue();
    }
}

uint32_t ITraceSrvc::GetMinimumWaitIntervall() {
    constexpr uint32_t Shortest = 400;
    constexpr uint32_t Longest = 1000;
    return IsYtSim() ? Longest : std::clamp(CycleTimeOf(TC_FIRST, Shortest) / 2, Shortest, Longest);
}

ITraceSrvc::Tracker::~Tracker() {
    {
        // With the mutex held here, the task is not in the middle of a request.
        const std::lock_guard lock(mutex_);
        if (const RtkIdent task = unlockTask_.exchange(0)) RtkDeleteTask(task);
    }
    while (const ITraceSrvc* const object = newest()) delete object;
}

ITraceSrvc* ITraceSrvc::Tracker::newest() {
    const std::lock_guard lock(mutex_);
    return objects_.empty() ? nullptr : objects_.back();
}

void ITraceSrvc::Tracker::add(ITraceSrvc& object) {
    const std::lock_guard lock(mutex_);
    // Whatever may throw comes first, so that an object whose construction fails is never listed: the tracker would
    // delete it again at unload.
    if (objects_.size() == objects_.capacity()) objects_.reserve(std::max<size_t>(1, 2 * objects_.capacity()));
    queue_.reserve(objects_.capacity() * RequestsPerObject);  // So that cyclic code queues without allocating.
    objects_.push_back(&object);
}

void ITraceSrvc::Tracker::remove(const ITraceSrvc& object) {
    const std::lock_guard lock(mutex_);
    std::erase_if(queue_, [&](const unlock_item_t& item) { return item.object == &object; });
    std::erase(objects_, &object);
}

void ITraceSrvc::Tracker::enqueue(ITraceSrvc& object, uint32_t value) {
    const std::lock_guard lock(mutex_);
    queue_.push_back({&object, value});
}

bool ITraceSrvc::Tracker::runOldest() {
    const std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    const unlock_item_t item = queue_.front();
    queue_.erase(queue_.begin());
    item.object->do_unlock(item.value);
    return true;
}

void ITraceSrvc::Tracker::runQueue() {
    while (runOldest()) {
    }
}

RtkStatus ITraceSrvc::Tracker::startUnlockTask(RtkIdent* task) {
    RtkIdent created = 0;
    const std::lock_guard lock(mutex_);  // The task cannot end before its identifier is stored.
    const RtkStatus status =
        RtkCreateTask(nullptr, UnlockTaskPriority, TaskStackSize, 0, 0, _BkgndUnlockResources, this, &created);
    if (status != RTK_OK) return status;
    unlockTask_ = created;
    if (task != nullptr) *task = created;
    return RTK_OK;
}

void ITraceSrvc::Tracker::wakeUnlockTask() const {
    // Without the task, the work waits for the next caller that runs the queue itself.
    if (const RtkIdent task = unlockTask_) RtkSendTaskEvent(task, UnlockEvent);
}

void ITraceSrvc::Tracker::_BkgndUnlockResources(void* tracker) {
    auto& self = *static_cast<Tracker*>(tracker);
    RtkStatus status = RTK_OK;
    while (status == RTK_OK || status == RTK_E_TIMEOUT) {
        uint32_t events = 0;
        status = RtkReceiveTaskEvent(RTK_CURRENT_TASK, AwaitedEvents, EventTimeoutUsecs, &events);
        if ((events & WorkEvents) != 0) self.runQueue();
    }
    const std::lock_guard lock(self.mutex_);  // Given up by the deletion, so no unload comes in between.
    self.unlockTask_ = 0;
    RtkDeleteTask(RTK_CURRENT_TASK);
}
