// The controller's hardware tree. Components below a POWERLINK node are entered through the driver
// (pl::Action::PnpPrepare, then pl::Action::PnpPlugged for each); the functions here dump the tree and are found with
// sysSymFindByName.
#pragma once

#include <cstdint>

namespace hwtree {

/// A text when `text` is set, else a number. A list of attributes ends with one that has no name.
struct Attribute {
    const char* name;
    uint32_t number;
    const char* text;
};
static_assert(sizeof(Attribute) == 12);

/// The tree copies everything, so the record and its texts may lie on the caller's stack. A component with the type
/// name and index of an earlier one of the same node replaces it.
struct Component {
    uint32_t reserved;
    uint32_t kind;
    const char* type_name;  ///< Null, with kind and index 0, for the node itself.
    uint32_t index;         ///< The slot or connector, from 1.
    const Attribute* attributes;
};
static_assert(sizeof(Component) == 20);

/// A stream of the controller's C library.
struct File;

/// "_fopen": null when the file cannot be opened. Paths begin with a drive letter.
using OpenFile = File*(const char* path, const char* mode);
/// "_fclose": 0, or non-zero when what was written could not be stored.
using CloseFile = int32_t(File* file);

inline constexpr uint32_t kShowNodes = 1;
inline constexpr uint32_t kShowComponents = 2;
inline constexpr uint32_t kShowAttributes = 4;
inline constexpr uint32_t kShowAll = kShowNodes | kShowComponents | kShowAttributes;
inline constexpr uint32_t kRoot = 0;

}  // namespace hwtree

extern "C" {

/// "_hwtreeShowEx": writes the tree from `start` as text, with all levels below it when `recursive` is 1. It waits for
/// the file system, so it is not for cyclic contexts. Returns 0 on success.
int32_t hwtreeShowEx(hwtree::File* file, uint32_t what, uint32_t start, uint32_t recursive);

}  // extern "C"
