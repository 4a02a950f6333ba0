/*
 * Creates the critical section of a Mutex. When this constructor throws, the destructor does not
 * run, so no invalid handle is deleted.
 */
#include "trace/support/Mutex.h"

#include "trace/support/Exception.h"
#include "trace/support/Status.h"

namespace KX::Core {

Mutex::Mutex(const char* name) {
    const RtkStatus status = RtkCreateCriticalSection(name, &handle_);
    if (status != RTK_OK) {
        ThrowRuntimeException(OsFailure(status), "RtkCreateCriticalSection() <%s> failed (Error %d)",
                              name != nullptr ? name : "", status);
    }
}

}  // namespace KX::Core
