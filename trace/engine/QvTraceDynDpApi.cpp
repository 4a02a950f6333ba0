#include "trace/engine/QvTraceDynDpApi.h"

#include <algorithm>

#include "trace/engine/IecTypes.h"
#include "trace/engine/TraceSrvcs.h"
#include "trace/support/Logbook.h"
#include "trace/support/NoMemory.h"
#include "trace/support/Text.h"

namespace {

using Library = __qvtrace_dyndp_lib;

bool IsRegistered(const Library* lib) {
    return std::ranges::any_of(RtvLibraryTable.libraries, [lib](const auto& each) { return each.get() == lib; });
}

/// "*DDP:" or "*TRK:", where the P, the R and the K may be small, and then a letter.
bool IsVariableName(std::string_view name) {
    constexpr size_t PrefixLength = 5;
    if (name.size() <= PrefixLength || !IsLetter(name[PrefixLength])) return false;
    const std::string_view prefix = name.substr(0, PrefixLength);
    return (name.starts_with("*DD") && EqualsIgnoringCase(prefix, "*DDP:")) ||
           (name.starts_with("*T") && EqualsIgnoringCase(prefix, "*TRK:"));
}

Status _DoRegisterVar(Library* lib, const char* name, ValueSource source) {
    const TraceLock lock;
    if (!IsRegistered(lib)) return TRC_E_INVALID_IDENT;
    if ((source.address == nullptr && source.getter == nullptr) || !IsVariableName(ViewOf(name))) {
        return TRC_E_INVALID_ARG;
    }
    source.size = IecSizeOf(source.type);
    if (source.size == 0) {
        LogTraceIssue(TRC_E_TYPE_UNSUPPORTED, "IEC-type #%d isn't supported", source.type);
        return TRC_E_TYPE_UNSUPPORTED;
    }
    Library* holder = nullptr;
    if (const Library::Item* const item = Library::FindVariable(holder, name)) {
        return holder == lib && item->source == source ? TRC_I_ALREADY_DONE : TRC_E_IN_USE;
    }
    HashedString interned = Intern(name);
    if (!interned) return TRC_E_NO_MEMORY;
    const char* const key = interned.get();
    // Another module's call must come back with a status; what is not entered gives its name back.
    return NoMemoryAsStatus([&] {
        lib->variables.emplace(key, Library::Item{std::move(interned), source});
        return TRC_OK;
    });
}

}  // namespace

const Library::Item* __qvtrace_dyndp_lib::FindVariable(Library*& out, const char* name) {
    out = nullptr;
    const char* const key = _FindHashedString(name);
    for (const auto& lib : RtvLibraryTable.libraries) {
        if (const auto variable = lib->variables.find(key); variable != lib->variables.end()) {
            out = lib.get();
            return &variable->second;
        }
    }
    return nullptr;
}

std::optional<ValueSource> QueryRtvTraceVariable(const char* name) {
    const TraceLock lock;
    Library* holder = nullptr;
    const Library::Item* const item = Library::FindVariable(holder, name);
    return item != nullptr ? std::optional(item->source) : std::nullopt;
}

Status _im_RegisterDDpTraceLibrary(Library** out, const char* name) {
    if (out == nullptr) return TRC_E_INVALID_ARG;
    *out = nullptr;
    if (name == nullptr || !IsLetter(name[0])) return TRC_E_INVALID_ARG;

    const TraceLock lock;
    const auto hasName = [name](const auto& lib) { return EqualsIgnoringCase(lib->name.get(), name); };
    if (std::ranges::any_of(RtvLibraryTable.libraries, hasName)) return TRC_E_IN_USE;
    HashedString interned = Intern(name);
    if (!interned) return TRC_E_NO_MEMORY;
    return NoMemoryAsStatus([&] {
        *out = RtvLibraryTable.libraries.emplace_back(std::make_unique<Library>(Library{std::move(interned)})).get();
        return TRC_OK;
    });
}

Status _im_RegisterDDpTraceVariable(Library* lib, const char* name, IEC_TYPE type, const void* address) {
    return _DoRegisterVar(lib, name, {.type = type, .address = address});
}

Status _im_RegisterDDpValueGetter(Library* lib, const char* name, IEC_TYPE type, QvTraceValueGetter getter) {
    return _DoRegisterVar(lib, name, {.type = type, .getter = getter});
}

Status _im_UnregisterDDpTraceVariable(Library* lib, const char* name) {
    const TraceLock lock;
    if (!IsRegistered(lib)) return TRC_E_INVALID_IDENT;
    if (!IsVariableName(ViewOf(name))) return TRC_E_INVALID_ARG;
    Library* holder = nullptr;
    if (Library::FindVariable(holder, name) == nullptr) return TRC_E_NOT_FOUND;
    if (holder != lib) return TRC_E_IN_USE;
    lib->variables.erase(_FindHashedString(name));
    return TRC_OK;
}

Status _im_UnregisterDDpTraceLibrary(Library* lib) {
    const TraceLock lock;
    const size_t removed =
        std::erase_if(RtvLibraryTable.libraries, [lib](const auto& each) { return each.get() == lib; });
    return removed != 0 ? TRC_OK : TRC_E_INVALID_IDENT;
}
