// Running out of memory where the library answers with a status. The containers and names of a configuration throw
// when the heap is empty; the operations that own such a configuration turn that into TRC_E_NO_MEMORY at their edge,
// so that a job, a provider's list, an activation or a call of a component object ends with a status and never in the
// fatal-error handler.
// Cyclic code allocates nothing and needs none of this.
#pragma once

#include <new>
#include <utility>

#include "trace/support/Status.h"

/// Runs `work`, which returns a Status, and gives TRC_E_NO_MEMORY when it ran out of memory. What `work` has changed
/// before is left to its own destructors.
template <typename Work>
Status NoMemoryAsStatus(Work&& work) {
    try {
        return std::forward<Work>(work)();
    } catch (const std::bad_alloc&) {
        return TRC_E_NO_MEMORY;
    }
}
