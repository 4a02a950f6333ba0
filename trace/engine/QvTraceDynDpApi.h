// The registry of dynamic data points, behind the functions of QvTraceDynDp.h. Guarded by the trace mutex.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "trace/engine/ValueSource.h"
#include "trace/support/HashedString.h"

struct __qvtrace_dyndp_lib {
    struct Item {
        HashedString name;
        ValueSource source;
    };

    /// The variable of this name, and in `out` its library; both null when no library has it.
    static const Item* FindVariable(__qvtrace_dyndp_lib*& out, const char* name);

    HashedString name;
    std::map<const char*, Item> variables;  ///< By the interned name.
};

/// In the order of registration.
struct DynDpLibraryTable {
    ~DynDpLibraryTable() {
        while (!libraries.empty()) libraries.pop_back();
    }

    std::vector<std::unique_ptr<__qvtrace_dyndp_lib>> libraries;
};

extern DynDpLibraryTable RtvLibraryTable;

std::optional<ValueSource> QueryRtvTraceVariable(const char* name);
