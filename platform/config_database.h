// The configuration database. An element holds members under keys of the form "Group/Group/Name": properties, which are
// texts with a type name, and groups, which may have a value. Not for a cyclic context.
#pragma once

#include <cstdint>

/// An open element. Changes reach the database with cosySaveElement. A text that it hands out lasts until it changes.
struct COSY;

/// The visitors return non-zero to go on. `info` describes the member.
using CosyMemberVisitor = int32_t (*)(uintptr_t context, COSY* element, const char* key, const char* info);
using CosyElementVisitor = int32_t (*)(uintptr_t context, COSY* element);

struct YtNotification;
using YtHookHandle = uint32_t;  ///< 0 is no hook.
using YtHook = int32_t (*)(const YtNotification* info, void* context);

/// The system has loaded an element into the database.
inline constexpr uint32_t YTNOT_CONFIG_LOAD = 15;

extern "C" {

// Elements. The first three give null when they fail. A full name is the path, a slash and the name.

COSY* cosyOpenElement(const char* path, const char* name);
COSY* cosyOpenElementByFqn(const char* full_name);
COSY* cosyCreateElement(const char* path, const char* name, const char* type, const char* owner);
void cosyCloseElement(COSY* element);
bool cosySaveElement(COSY* element);
void cosySetElementVersion(COSY* element, const char* version);
const char* cosyGetElementType(COSY* element);

/// Opens each element of this type for the visitor. False when the walk fails; a stop by the visitor is no failure.
bool cosyIterateElements(const char* type, CosyElementVisitor visitor, uintptr_t context);

/// Visits the members in their order; `start` is 0 and `recursive` 1 for all of them. False when the visitor stopped.
bool cosyIterateMembers(COSY* element, uint32_t start, uint32_t recursive, CosyMemberVisitor visitor,
                        uintptr_t context);

// Properties. Sizes and lengths include the terminator.

/// Null when the key is not that of a property.
const char* cosyGetPropertyType(COSY* element, const char* key);
bool cosyGetPropertySize(COSY* element, const char* key, uint32_t* size);
/// Copies at most `size` bytes and tells in `length` how many. Fails for a property of another type.
bool cosyGetPropertyValue(COSY* element, const char* key, const char* type, uint32_t size, char* buffer,
                          uint32_t* length);
/// `options` is 0.
bool cosySetProperty(COSY* element, const char* key, const char* type, const char* text, uint32_t options);

// Groups. Null stands for no value.

/// Fails, and leaves the value alone, when the group exists.
bool cosyAddGroup(COSY* element, const char* key, const char* value);
const char* cosyGetGroupValue(COSY* element, const char* key);
bool cosySetGroupValue(COSY* element, const char* key, const char* value);

// Notifications. A hook runs in the task that causes the event.

YtHookHandle ytnotHookAdd(uint32_t kind, YtHook hook, void* context);
void ytnotHookRemove(YtHookHandle hook);
/// The full name of the element that was loaded, or null.
const char* ytnotInfoGetSysEFQName(const YtNotification* info);
}
