/*
 * Keeps configuration elements by full name and lets modules work on them through C functions.
 * Opening an element makes a separate copy, whose address is the handle. Reads and changes go to
 * that copy, `cosySaveElement` writes it back to the stored elements, and closing drops it
 * together with unsaved changes. Each use of a handle is checked against the list of open copies
 * and traps if it is not there. Hooks are kept beside this and are called when `announce_load`
 * reports an element.
 */
#include "sim/services/config_database.h"

#include <strings.h>

#include <algorithm>

#include "sim/kernel/service.h"

namespace sim {
namespace {

ConfigDatabase& database() {
    return service<ConfigDatabase>();
}

// This is the open copy, not the stored element, so changes through it stay private until the
// element is saved.
ConfigElement& element_of(const COSY* handle) {
    return database().at(handle).element;
}

std::string full_name_of(const char* path, const char* name) {
    return std::string(path) + '/' + name;
}

// Groups and properties share one member list, and an empty type marks a group. A property without
// a value counts as missing.
ConfigMember* find_property(const COSY* handle, const char* key) {
    ConfigMember* const member = element_of(handle).find(key);
    return member != nullptr && !member->type.empty() && member->value ? member : nullptr;
}

ConfigMember* find_group(const COSY* handle, const char* key) {
    ConfigMember* const member = element_of(handle).find(key);
    return member != nullptr && member->type.empty() ? member : nullptr;
}

// Keeps null apart from an empty text, so that `cosyGetGroupValue` can give back the same
// difference.
std::optional<std::string> optional_text(const char* text) {
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

}  // namespace

// The pointer leads into `members` and is valid only until a member is added or removed.
ConfigMember* ConfigElement::find(const std::string& key) {
    const auto member = std::ranges::find(members, key, &ConfigMember::key);
    return member != members.end() ? &*member : nullptr;
}

std::vector<int32_t> ConfigDatabase::announce_load(const char* full_name) const {
    // Lives only during this call, so a hook must not keep the pointer to it.
    const YtNotification notification{full_name};
    std::vector<int32_t> answers;
    for (const auto& [handle, hook] : hooks_) {
        // Hooks of other kinds are passed over and leave no answer.
        if (hook.kind == YTNOT_CONFIG_LOAD) answers.push_back(hook.function(&notification, hook.context));
    }
    return answers;
}

COSY* ConfigDatabase::open(const std::string& full_name) {
    const auto stored = elements.find(full_name);
    // Passes a copy of the stored element on. Two handles for one name do not see each other's
    // changes, and the later save replaces the earlier one.
    return stored != elements.end() ? open(full_name, stored->second) : nullptr;
}

COSY* ConfigDatabase::open(const std::string& full_name, ConfigElement element) {
    if (in_cyclic_context()) trap("opens a configuration element in a cyclic context");
    // The entries of this list keep their addresses while others come and go, so a handle holds
    // until its own element is closed.
    return &open_.emplace_back(COSY{full_name, std::move(element)});
}

COSY& ConfigDatabase::at(const COSY* handle) {
    // Compares addresses only and does not read through the handle, which may point to an element
    // that is already closed.
    const auto found = std::ranges::find(open_, handle, [](const COSY& each) { return &each; });
    if (found == open_.end()) trap("uses a configuration element that is not open");
    return *found;
}

void ConfigDatabase::close(const COSY* handle) {
    // `at` runs first, so closing an element that is not open traps instead of passing unnoticed.
    open_.remove_if([closed = &at(handle)](const COSY& each) { return &each == closed; });
}

YtHookHandle ConfigDatabase::add_hook(uint32_t kind, YtHook function, void* context) {
    // Counting up before use keeps handles apart from the 0 with which `ytnotHookAdd` reports a
    // failure, given a counter that starts at 0.
    hooks_[++last_hook_] = {kind, function, context};
    return last_hook_;
}

void ConfigDatabase::remove_hook(YtHookHandle hook) {
    if (hooks_.erase(hook) == 0) trap("removes a hook that does not exist");
}

extern "C" {

COSY* cosyOpenElement(const char* path, const char* name) {
    return call_fails(__func__) ? nullptr : database().open(full_name_of(path, name));
}

COSY* cosyOpenElementByFqn(const char* full_name) {
    return call_fails(__func__) ? nullptr : database().open(full_name);
}

// Refuses a name that is already stored. The new element exists only as an open copy until
// `cosySaveElement` stores it.
COSY* cosyCreateElement(const char* path, const char* name, const char* type, const char* owner) {
    if (call_fails(__func__) || database().elements.contains(full_name_of(path, name))) return nullptr;
    return database().open(full_name_of(path, name), {.type = type, .owner = owner});
}

void cosyCloseElement(COSY* element) {
    platform_call(__func__);
    database().close(element);
}

bool cosySaveElement(COSY* element) {
    if (call_fails(__func__)) return false;
    const COSY& open = database().at(element);
    // Adds the element or replaces the stored one as a whole. The handle stays open and can be
    // changed and saved again.
    database().elements[open.full_name] = open.element;
    return true;
}

void cosySetElementVersion(COSY* element, const char* version) {
    platform_call(__func__);
    element_of(element).version = version;
}

const char* cosyGetElementType(COSY* element) {
    platform_call(__func__);
    // The text belongs to the open copy, so the pointer ends with the handle.
    return element_of(element).type.c_str();
}

bool cosyIterateElements(const char* type, CosyElementVisitor visitor, uintptr_t context) {
    if (call_fails(__func__)) return false;
    for (const auto& [full_name, stored] : database().elements) {
        if (stored.type != type) continue;
        // Each element is open only while its visitor runs. The visitor must neither keep the
        // handle nor close it, as the close below would then trap.
        COSY* const element = database().open(full_name, stored);
        const bool go_on = visitor(context, element) != 0;
        database().close(element);
        if (!go_on) break;
    }
    // A visitor that stops the walk early is still a success, unlike in `cosyIterateMembers`.
    return true;
}

bool cosyIterateMembers(COSY* element, uint32_t start, uint32_t recursive, CosyMemberVisitor visitor,
                        uintptr_t context) {
    platform_call(__func__);
    if (start != 0 || recursive != 1) trap("walks over only a part of a configuration element");
    // Gives false as soon as a visitor returns 0, and true for an element without members.
    return std::ranges::all_of(element_of(element).members, [&](const ConfigMember& member) {
        return visitor(context, element, member.key.c_str(), member.type.empty() ? "group" : "property") != 0;
    });
}

const char* cosyGetPropertyType(COSY* element, const char* key) {
    platform_call(__func__);
    const ConfigMember* const property = find_property(element, key);
    return property != nullptr ? property->type.c_str() : nullptr;
}

bool cosyGetPropertySize(COSY* element, const char* key, uint32_t* size) {
    const ConfigMember* const property = call_fails(__func__) ? nullptr : find_property(element, key);
    // Counts the closing zero, so the value "42" needs 3 bytes.
    if (property != nullptr) *size = property->value->size() + 1;
    return property != nullptr;
}

bool cosyGetPropertyValue(COSY* element, const char* key, const char* type, uint32_t size, char* buffer,
                          uint32_t* length) {
    // The type must match except for upper and lower case. The value is copied with its closing
    // zero as far as `size` allows, and `length` is the number of bytes copied: "abc" gives 4 in a
    // large enough buffer, but 2 and no closing zero in one of 2 bytes.
    const ConfigMember* const property = call_fails(__func__) ? nullptr : find_property(element, key);
    if (property == nullptr || ::strcasecmp(property->type.c_str(), type) != 0) return false;
    *length = (*property->value + '\0').copy(buffer, size);
    return true;
}

bool cosySetProperty(COSY* element, const char* key, const char* type, const char* text, uint32_t /*options*/) {
    if (call_fails(__func__) || find_group(element, key) != nullptr) return false;
    // An existing property is replaced in place and keeps its position in the walk over the
    // members; a new one goes to the end. A group with this key has been refused above.
    ConfigMember* const existing = element_of(element).find(key);
    (existing != nullptr ? *existing : element_of(element).members.emplace_back()) = {key, type, text};
    return true;
}

bool cosyAddGroup(COSY* element, const char* key, const char* value) {
    // A key may occur only once, so a property with the same key also prevents the group.
    if (call_fails(__func__) || element_of(element).find(key) != nullptr) return false;
    element_of(element).members.push_back({key, "", optional_text(value)});
    return true;
}

const char* cosyGetGroupValue(COSY* element, const char* key) {
    platform_call(__func__);
    const ConfigMember* const group = find_group(element, key);
    // Null means that the group is missing or has no value; an empty value gives an empty text.
    return group != nullptr && group->value ? group->value->c_str() : nullptr;
}

bool cosySetGroupValue(COSY* element, const char* key, const char* value) {
    ConfigMember* const group = call_fails(__func__) ? nullptr : find_group(element, key);
    // Null removes the value but keeps the group.
    if (group != nullptr) group->value = optional_text(value);
    return group != nullptr;
}

YtHookHandle ytnotHookAdd(uint32_t kind, YtHook hook, void* context) {
    return call_fails(__func__) ? 0 : database().add_hook(kind, hook, context);
}

void ytnotHookRemove(YtHookHandle hook) {
    platform_call(__func__);
    database().remove_hook(hook);
}

const char* ytnotInfoGetSysEFQName(const YtNotification* info) {
    platform_call(__func__);
    return info->full_name;
}

}  // extern "C"

}  // namespace sim
