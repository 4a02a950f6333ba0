// How a motion library finds the manager: from the platform's anchor chain to the entry record, from there to an
// application structure, and from its object to the action entries. Comments begin with the byte offset.
#pragma once

#include "drive/include/actions.h"
#include "drive/include/nc_types.h"

namespace krx {

/// An element of the anchor chain. It may lie at any address, and so may its members.
struct [[gnu::packed]] nc_list_ele {
    static constexpr uint8_t kKind = 2;
    static constexpr uint8_t kIdentifier = 128;

    uint8_t kind;               ///< 0 The first element of the chain must be of `kKind`.
    uint8_t identifier;         ///< 1 `kIdentifier` for this manager; 0 once it has exited.
    nc_list* manager;           ///< 2
    NcAllocEntry ncalloc_hw;    ///< 6 Null until the manager is ready.
    nc_list_ele* next;          ///< 10
    uint32_t spare14;           ///< 14 Cleared by a reset.
    Reserved<22> reserved18;    ///< 18
    void* link_header;          ///< 40 Of the NC link.
    NcAccessEntry ncaccess_hw;  ///< 44
    uint32_t spare48;           ///< 48 Cleared by a reset.
    Reserved<10> reserved52;    ///< 52
};
static_assert(kIsSharedRecord<nc_list_ele, 62>);
static_assert(offsetof(nc_list_ele, next) == 10 && offsetof(nc_list_ele, ncaccess_hw) == 44);

/// The action entries of a drive's objects.
struct NcActionEntryRecord {
    static constexpr uint16_t kEntryCount = 3;

    uint16_t count;                     ///< 0 `kEntryCount`
    Reserved<2> reserved2;              ///< 2
    NcActionEntry ncaction_hw;          ///< 4
    uint32_t spare8;                    ///< 8 Always 0.
    NcSafetyActionEntry vgx_action_hw;  ///< 12
};
static_assert(kIsSharedRecord<NcActionEntryRecord, 16>);

/// The first words of every `NcObj`: all that a library may read of it.
struct NcObjHead {
    NcStructHeader* application;         ///< 0
    NcObj* self;                         ///< 4
    const NcActionEntryRecord* entries;  ///< 8
    NcMcActionEntry MC_ncaction_hw;      ///< 12
};
static_assert(kIsSharedRecord<NcObjHead, 16>);

inline const NcObjHead& head_of(const NcObj* object) {
    return *reinterpret_cast<const NcObjHead*>(object);
}

}  // namespace krx
