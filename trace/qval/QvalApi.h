// The functions of the component-object service, each bound at its first call. Without the service they do nothing.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/component_objects.h"

/// The service's function with this identifier, or `fallback`.
void* _GetQvalApiEntry(uint32_t id, void* fallback);

template <typename Result, typename... Arguments>
Result _dummy_args_to_zero(Arguments... /*unused*/) {
    return Result();
}

/// 0 would be a valid count.
inline int32_t _noop_qvalTypeGetMemberCount(const qval_typedecl_base_t* /*unused*/) {
    return -1;
}

template <uint32_t Id, typename Signature>
class QvalApiFunction;

template <uint32_t Id, typename Result, typename... Arguments>
class QvalApiFunction<Id, Result(Arguments...)> {
public:
    Result operator()(Arguments... arguments) const { return find_()(arguments...); }

private:
    using Pointer = Result (*)(Arguments...);

    /// What stands in when the service lacks the function.
    static Pointer Fallback() { return _dummy_args_to_zero<Result, Arguments...>; }

    /// Needs no lock: tasks that bind at the same time store the same pointer. A fallback stays, too.
    static Pointer find_() {
        static std::atomic<void*> bound;
        if (bound == nullptr) bound = _GetQvalApiEntry(Id, reinterpret_cast<void*>(Fallback()));
        return reinterpret_cast<Pointer>(bound.load());
    }
};

#define QVAL_BIND(name, id, signature)               \
    using name##_t = QvalApiFunction<id, signature>; \
    inline constexpr name##_t name;
QVAL_SERVICE_FUNCTIONS(QVAL_BIND)
#undef QVAL_BIND

template <>
inline qvalTypeGetMemberCount_t::Pointer qvalTypeGetMemberCount_t::Fallback() {
    return _noop_qvalTypeGetMemberCount;
}
