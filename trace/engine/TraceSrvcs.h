// The trace mutex, the tracker of all live objects, and the unlock task, which does for cyclic code what that must not
// do itself: free memory, delete programs and build sample blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/kernel.h"
#include "trace/support/Mutex.h"

/// The library's one lock. Its holder may enter again.
void EnterTraceMutex();
void LeaveTraceMutex();

/// Holds the trace mutex for a scope.
class TraceLock {
public:
    TraceLock() { EnterTraceMutex(); }
    ~TraceLock() { LeaveTraceMutex(); }
    TraceLock(const TraceLock&) = delete;
    TraceLock& operator=(const TraceLock&) = delete;
};

/// An object on the heap that the tracker knows, and deletes at unload if nobody has by then.
class ITraceSrvc {
public:
    class Tracker;

    ITraceSrvc(const ITraceSrvc&) = delete;
    ITraceSrvc& operator=(const ITraceSrvc&) = delete;

    virtual bool isClassOrDerived(uint32_t classId) const = 0;
    virtual ~ITraceSrvc();

    /// Both return the new reference count.
    virtual int acquire() { return -1; }
    virtual int release() { return -1; }

    /// The work asked for with triggerUnlock. Runs outside a cyclic context, with the trace mutex held.
    virtual void do_unlock([[maybe_unused]] uint32_t value) { release(); }

    /// Queues do_unlock(value). From a cyclic context, or with `defer`, the unlock task runs the queue; any other
    /// caller runs all of it at once. The object may be gone on return.
    void triggerUnlock(uint32_t value, bool defer);

    /// Microseconds between two looks at something that a cyclic program is to do.
    static uint32_t GetMinimumWaitIntervall();

protected:
    ITraceSrvc();
};

class ITraceSrvc::Tracker {
public:
    Tracker() = default;
    /// Ends the unlock task and deletes the remaining objects, newest first. Their queued work is dropped.
    ~Tracker();

    KX::Core::Mutex& mutex() { return mutex_; }

    void add(ITraceSrvc& object);
    void remove(const ITraceSrvc& object);

    void enqueue(ITraceSrvc& object, uint32_t value);
    void runQueue();

    RtkStatus startUnlockTask(RtkIdent* task);
    void wakeUnlockTask() const;

private:
    struct unlock_item_t {
        ITraceSrvc* object;
        uint32_t value;
    };

    static void _BkgndUnlockResources(void* tracker);
    bool runOldest();
    ITraceSrvc* newest();

    KX::Core::Mutex mutex_;
    std::vector<ITraceSrvc*> objects_;  ///< Oldest first.
    std::vector<unlock_item_t> queue_;  ///< Oldest first.
    std::atomic<RtkIdent> unlockTask_ = 0;
};

using CManager = ITraceSrvc::Tracker;

/// Outlives every other static object of the library.
extern CManager Resources;

/// Creates the unlock task and returns the platform's status.
RtkStatus SetupUnlockProcessor(RtkIdent* task = nullptr);
