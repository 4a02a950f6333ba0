// The platform functions for FIFOs, semaphores and critical sections. Ident 0 is answered with a status, because
// callers use it for "never created"; any other ident that names no object of the right kind ends the run.
#include "sim/kernel/kernel_objects.h"

#include <algorithm>
#include <deque>

#include "platform/kernel.h"
#include "sim/kernel/machine.h"

namespace sim {
namespace {

// FIFOs, semaphores and critical sections are all records in one list that only grows, and an
// ident is a fixed base plus the place in that list. A platform call first counts and charges
// itself, then turns the ident into its record, waits in await() on the record's lock until its
// condition holds, and changes the record. announce_change() then wakes the record's waiters, and
// each tests its own condition again. Critical sections use the holder of the lock instead of a
// count or bytes. Tasks switch only inside scheduler calls, so nothing can come between a
// successful test and the change that follows it.
enum class Kind { Fifo, Semaphore, CriticalSection };

std::string name_of(Kind kind) {
    switch (kind) {
        case Kind::Fifo: return "FIFO";
        case Kind::Semaphore: return "semaphore";
        case Kind::CriticalSection: return "critical section";
    }
    return {};
}

struct Object {
    Kind kind;
    std::string name;
    bool deleted = false;
    Lock lock;           ///< What waiters wait for; only a critical section ever has a holder.
    uint32_t limit = 0;  ///< The capacity of a FIFO, the maximum of a semaphore.
    // What a semaphore has left to acquire, from 0 to `limit`. A FIFO's fill level is the size of
    // `bytes` instead.
    uint32_t count = 0;
    // The unread contents of a FIFO, oldest first. Message boundaries are not kept: the reader's
    // length alone decides how much is taken.
    std::vector<uint8_t> bytes;
};

/// Deleted objects keep their place, so that no ident is given out twice and a woken waiter can still look.
class Objects {
public:
    // `ident` must not be null. Deleted objects count too, so the third object ever created gets
    // 0x20000002 whatever became of the first two. Names may repeat.
    Object& create(Kind kind, const char* name, RtkIdent* ident) {
        *ident = kFirstIdent + objects_.size();
        Object& object = objects_.emplace_back(Object{.kind = kind, .name = name_or_empty(name)});
        object.lock.description = name_of(kind) + " " + in_quotes(object.name);
        return object;
    }

    Object& get(Kind kind, RtkIdent ident) {
        // An ident below the base wraps round to a huge index, so a task's ident, which starts
        // from 0x10000000, fails the same range check as one that is too high.
        const size_t index = ident - kFirstIdent;
        if (index >= objects_.size() || objects_[index].kind != kind) {
            trap("uses " + std::to_string(ident) + " as the ident of a " + name_of(kind));
        }
        Object& object = objects_[index];
        if (object.deleted) trap("uses the stale ident of " + object.lock.description);
        return object;
    }

    // Among live objects with the same name the oldest is found; 0 means that there is none.
    RtkIdent find(const std::string& name) const {
        const auto found =
            std::ranges::find_if(objects_, [&](const Object& o) { return !o.deleted && o.name == name; });
        return found == objects_.end() ? 0 : kFirstIdent + (found - objects_.begin());
    }

    const std::deque<Object>& all() const { return objects_; }

private:
    static constexpr RtkIdent kFirstIdent = 0x2000'0000;

    // A deque, because emplace_back() leaves references to its elements valid: a task in await()
    // holds an Object& while others create objects.
    std::deque<Object> objects_;
};

Objects& objects() {
    return service<Objects>();
}

// All waiters are woken, since one write may be enough for a small reader but not for a large one.
// A more urgent one may run before the caller's platform function returns.
RtkStatus announce_change(const Object& object) {
    scheduler().wake_all(object.lock);
    scheduler().preempt();
    return RTK_OK;
}

RtkStatus destroy(Kind kind, RtkIdent ident) {
    if (ident == 0) return RTK_E_BAD_IDENT;
    Object& object = objects().get(kind, ident);
    if (object.lock.holder != nullptr) {
        trap("deletes " + object.lock.description + ", held by " + in_quotes(object.lock.holder->name));
    }
    // Must be set before the waiters wake, as they look at it to answer RTK_E_DELETED.
    object.deleted = true;
    return announce_change(object);
}

/// Waits until `ready()`; answers `refusal` when that takes longer than the time-out.
template <typename Ready>
RtkStatus await(const Object& object, int32_t timeout, RtkStatus refusal, Ready ready) {
    // Checked even if the condition holds already, so that a time-out in a cyclic context fails
    // every time and not only when there is something to wait for.
    if (timeout != RTK_NO_WAIT) scheduler().check_may_wait(object.lock);
    // Fixed once, before the loop: wake-ups that find the condition still false do not extend the
    // time-out.
    const Duration deadline = deadline_of(timeout);
    while (!ready()) {
        if (timeout == RTK_NO_WAIT || !scheduler().wait(object.lock, deadline)) return refusal;
        if (object.deleted) return RTK_E_DELETED;
    }
    return RTK_OK;
}

}  // namespace

std::vector<std::string> kernel_object_names() {
    std::vector<std::string> names;
    for (const Object& object : objects().all()) {
        if (!object.deleted) names.push_back(object.name);
    }
    return names;
}

extern "C" {

RtkStatus RtkGetIdent(const char* name, RtkIdent* ident) {
    platform_call(__func__);
    if (name == nullptr || *name == '\0' || ident == nullptr) return RTK_E_BAD_ARGUMENT;
    const auto& tasks = scheduler().tasks();
    // Tasks are searched first, so a task hides an object of the same name. After a miss in both,
    // *ident is 0.
    const auto task = std::ranges::find_if(tasks, [&](const auto& candidate) { return candidate->name == name; });
    *ident = task != tasks.end() ? (*task)->ident : objects().find(name);
    return *ident != 0 ? RTK_OK : RTK_E_NOT_FOUND;
}

RtkStatus RtkCreateFifo(const char* name, uint32_t capacity_bytes, uint32_t options, RtkIdent* fifo) {
    if (call_fails(__func__)) return RTK_E_NO_RESOURCES;
    if (capacity_bytes == 0 || options != 0 || fifo == nullptr) return RTK_E_BAD_ARGUMENT;
    objects().create(Kind::Fifo, name, fifo).limit = capacity_bytes;
    return RTK_OK;
}

RtkStatus RtkDeleteFifo(RtkIdent fifo) {
    return call_fails_if_named(__func__) ? RTK_E_BAD_IDENT : destroy(Kind::Fifo, fifo);
}

RtkStatus RtkWriteFifo(RtkIdent fifo, const void* data, uint32_t length, int32_t timeout) {
    if (call_fails(__func__)) return RTK_E_FULL;
    if (fifo == 0) return RTK_E_BAD_IDENT;
    // Looked up only after the call was charged, because the charge may let another task run that
    // deletes the FIFO.
    Object& object = objects().get(Kind::Fifo, fifo);
    // A message longer than the whole FIFO would never fit, so it is refused at once instead of
    // waiting.
    if (data == nullptr || length == 0 || length > object.limit) return RTK_E_BAD_ARGUMENT;

    // The contents never exceed the limit, so the unsigned difference cannot wrap. With a limit of
    // 100 and 70 bytes queued, 30 bytes fit and 31 have to wait.
    const auto has_room = [&] { return object.limit - object.bytes.size() >= length; };
    if (const RtkStatus status = await(object, timeout, RTK_E_FULL, has_room); status != RTK_OK) return status;
    const auto* bytes = static_cast<const uint8_t*>(data);
    object.bytes.insert(object.bytes.end(), bytes, bytes + length);
    return announce_change(object);
}

RtkStatus RtkReadFifo(RtkIdent fifo, void* data, uint32_t length, int32_t timeout) {
    if (call_fails_if_named(__func__) || fifo == 0) return RTK_E_BAD_IDENT;
    Object& object = objects().get(Kind::Fifo, fifo);
    if (data == nullptr || length == 0 || length > object.limit) return RTK_E_BAD_ARGUMENT;

    // A reader gets all the bytes that it asks for or none; a shorter remainder stays queued.
    const auto has_message = [&] { return object.bytes.size() >= length; };
    if (const RtkStatus status = await(object, timeout, RTK_E_TIMEOUT, has_message); status != RTK_OK) return status;
    std::copy_n(object.bytes.begin(), length, static_cast<uint8_t*>(data));
    object.bytes.erase(object.bytes.begin(), object.bytes.begin() + static_cast<ptrdiff_t>(length));
    // Readers and writers wait on the same lock, so this also wakes writers that need the room.
    return announce_change(object);
}

RtkStatus RtkCreateSemaphoreEx(const char* name, uint32_t initial_count, uint32_t maximum_count, RtkIdent* semaphore) {
    if (call_fails(__func__)) return RTK_E_NO_RESOURCES;
    if (maximum_count == 0 || initial_count > maximum_count || semaphore == nullptr) return RTK_E_BAD_ARGUMENT;
    Object& object = objects().create(Kind::Semaphore, name, semaphore);
    object.count = initial_count;
    object.limit = maximum_count;
    return RTK_OK;
}

RtkStatus RtkDeleteSemaphore(RtkIdent semaphore) {
    platform_call(__func__);
    return destroy(Kind::Semaphore, semaphore);
}

RtkStatus RtkAcquireSemaphore(RtkIdent semaphore, int32_t timeout) {
    if (call_fails_if_named(__func__) || semaphore == 0) return RTK_E_BAD_IDENT;
    Object& object = objects().get(Kind::Semaphore, semaphore);
    const RtkStatus status = await(object, timeout, RTK_E_TIMEOUT, [&] { return object.count > 0; });
    // No announcement is needed, because a lower count lets no waiter go on.
    if (status == RTK_OK) --object.count;
    return status;
}

RtkStatus RtkReleaseSemaphore(RtkIdent semaphore) {
    if (call_fails_if_named(__func__) || semaphore == 0) return RTK_E_BAD_IDENT;
    Object& object = objects().get(Kind::Semaphore, semaphore);
    // A release beyond the maximum changes nothing and wakes nobody.
    if (object.count == object.limit) return RTK_E_FULL;
    ++object.count;
    return announce_change(object);
}

RtkStatus RtkCreateCriticalSection(const char* name, RtkIdent* section) {
    if (call_fails(__func__)) return RTK_E_NO_RESOURCES;
    if (section == nullptr) return RTK_E_BAD_ARGUMENT;
    objects().create(Kind::CriticalSection, name, section);
    return RTK_OK;
}

RtkStatus RtkDeleteCriticalSection(RtkIdent section) {
    platform_call(__func__);
    return destroy(Kind::CriticalSection, section);
}

RtkStatus RtkEnterCriticalSection(RtkIdent section) {
    platform_call(__func__);
    if (section == 0) return RTK_E_BAD_IDENT;
    Object& object = objects().get(Kind::CriticalSection, section);
    ++current_usage().locks;
    // The holder gets in again at once, one level deeper. A freed lock is not handed over: the
    // woken tasks compete for it, hence the loop. There is no check_may_wait() here, so a cyclic
    // program may wait for a critical section.
    while (!scheduler().try_lock(object.lock)) {
        scheduler().wait(object.lock);
        if (object.deleted) return RTK_E_DELETED;
    }
    return RTK_OK;
}

RtkStatus RtkLeaveCriticalSection(RtkIdent section) {
    platform_call(__func__);
    if (section == 0) return RTK_E_BAD_IDENT;
    // Only the leave that matches the outermost enter frees the lock and wakes the waiters.
    scheduler().unlock(objects().get(Kind::CriticalSection, section).lock);
    scheduler().preempt();
    return RTK_OK;
}

}  // extern "C"
}  // namespace sim
