// The component-object service: the functions that modules fetch from it. Hide "_im_qvalApiGetExport" for a system
// without it. sim/peers/front_end.h has its other side, which calls the objects.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "platform/component_objects.h"

namespace sim {

/// Owns what values point to.
class ComponentService {
public:
    ComponentService();

    /// Null for a code that is no IEC type. Its type bits are 0x100 plus the code.
    const qval_typedecl_base_t* declaration_of(IEC_TYPE type) const;

    /// Zeroed, and aligned for any element.
    void* allocate(size_t size);
    /// Frees what the value points to, as far as that is the service's, and leaves it empty.
    void free(qval_var_container_t& value);
    void free(_qval_string_impl_t& element);

    /// The texts and arrays that have not been freed.
    size_t blocks() const { return blocks_.size(); }

private:
    std::array<qval_typedecl_base_t, IEC_LINT> iec_types_{};
    std::map<const void*, std::vector<uint64_t>> blocks_;
};

}  // namespace sim
