// A named critical section of the kernel, for use with std::lock_guard. Its holder may enter it again.
#pragma once

#include "platform/kernel.h"

namespace krx {

/// Until it has been created, locking does nothing: only init phase 0 runs then, or a manager that an init error keeps
/// from starting its tasks. It is never deleted, since motion libraries may call in for as long as the controller runs.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    [[nodiscard]] RtkStatus create(const char* name) { return RtkCreateCriticalSection(name, &ident_); }

    /// Waits for the section. False when it does not exist.
    [[nodiscard]] bool enter() const { return ident_ != 0 && RtkEnterCriticalSection(ident_) == RTK_OK; }

    void lock() const { static_cast<void>(enter()); }

    void unlock() const {
        if (ident_ != 0) RtkLeaveCriticalSection(ident_);
    }

private:
    RtkIdent ident_ = 0;
};

}  // namespace krx
