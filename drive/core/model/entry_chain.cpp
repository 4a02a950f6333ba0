// Walks the anchor chain, which the NC managers of a controller share.
#include "drive/core/model/entry_chain.h"

#include "platform/system.h"

namespace krx {

// Searches the shared chain from its anchor for this manager's identifier; the other two functions
// build on that search, one to hand out the published manager, one to withdraw it. Between them
// `ncalloc_hw` serves as the ready mark.
ChainPosition get_p_nc_list_ele() {
    ChainPosition position{.element = static_cast<nc_list_ele*>(GetRpsAnchorAddress(0)->nc_manager_chain)};
    if (position.element != nullptr && position.element->kind != nc_list_ele::kKind) {
        return {.result = NcIfResult::ChainBroken};
    }
    while (position.element != nullptr && position.element->identifier != nc_list_ele::kIdentifier) {
        // With elements A and B, neither ours, this ends with `element` null and `predecessor` at
        // B.
        position.predecessor = position.element;
        position.element = position.element->next;
    }
    return position;
}

NcIfResult get_p_nc_list(nc_list*& manager) {
    const auto [result, element, predecessor] = get_p_nc_list_ele();
    if (result != NcIfResult::Ok) return result;
    // A null predecessor means the loop never advanced, so the chain has no elements.
    if (element == nullptr) return predecessor == nullptr ? NcIfResult::ChainEmpty : NcIfResult::ManagerNotFound;
    // On this and every other failure the caller's `manager` stays unchanged.
    if (element->ncalloc_hw == nullptr) return NcIfResult::ManagerNotReady;
    manager = element->manager;
    return NcIfResult::Ok;
}

void reset_nc_list_ele() {
    nc_list_ele* element = get_p_nc_list_ele().element;
    // Also taken for a broken chain, whose result carries no element.
    if (element == nullptr) return;
    // First the word by which readers tell that the others are valid.
    element->ncalloc_hw = nullptr;
    element->manager = nullptr;
    element->spare14 = 0;
    element->link_header = nullptr;
    element->ncaccess_hw = nullptr;
    element->spare48 = 0;
}

}  // namespace krx
