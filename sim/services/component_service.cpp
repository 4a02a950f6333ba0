/*
 * Serves modules that fetch functions by number and then use them to read type declarations and to
 * fill, copy and free values. `_im_qvalApiGetExport` hands out the functions, which work on the
 * one `ComponentService` object. That object records each block it allocates under its address.
 * Values can thus point to the service's memory or to the caller's: freeing releases what is
 * recorded and leaves other memory alone. Functions that initialise or set a value overwrite it
 * without freeing, so a value that holds a block must be freed first.
 */
#include "sim/services/component_service.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "sim/kernel/service.h"

namespace sim {
namespace {

using Container = qval_var_container_t;
using Decl = qval_typedecl_base_t;

// The upper bytes mean nothing, and a module must not look at them.
constexpr qval_result_t kDone = 0xA5A5A501;
// Only the lowest byte tells the two results apart, 00 here and 01 for success.
constexpr qval_result_t kRefused = 0xA5A5A500;

ComponentService& self() {
    return service<ComponentService>();
}

// Declarations. The service's own have no operations.

std::span<const Decl* const> members_of(const Decl* decl) {
    // Stays null for a declaration without operations, whose span is then empty. A negative count
    // is taken as 0 as well.
    const Decl* const* members = nullptr;
    const int32_t count = decl->operations != nullptr ? decl->operations->GetRawMemberArray(decl, &members) : 0;
    return {members, static_cast<size_t>(std::max(count, 0))};
}

const Decl* qvalTypeGetDeclOfIecType(IEC_TYPE type) {
    return self().declaration_of(type);
}

void qvalTypeAcquireDecl(const Decl* decl) {
    // The service's own declarations have no operations and live as long as the service, so there
    // is nothing to count.
    if (decl->operations != nullptr) decl->operations->AddRef(decl);
}

void qvalTypeReleaseDecl(const Decl* decl) {
    if (decl->operations != nullptr) decl->operations->Release(decl);
}

const Decl* qvalTypeGetBaseDecl(const Decl* decl) {
    // `detail` is read as a declaration only if the attributes say that it holds a type.
    return decl->attributes.has_type ? reinterpret_cast<const Decl*>(decl->detail) : nullptr;
}

const Decl* qvalTypeGetParentDecl(const Decl* decl) {
    return decl->parent;
}

const char* qvalTypeGetNameOfDecl(const Decl* decl) {
    return decl->name;
}

uint32_t qvalTypeGetDeclClassifier(const Decl* decl, uint32_t /*options*/) {
    return decl->attributes.classifier;
}

uint32_t qvalTypeGetArgDirection(const Decl* decl) {
    return decl->attributes.direction;
}

int32_t qvalTypeGetMemberCount(const Decl* decl) {
    return std::ssize(members_of(decl));
}

const Decl* qvalTypeGetMemberAt(const Decl* decl, int32_t index) {
    // With three members, the indexes 0 to 2 give a member, while -1 and 3 give null.
    return index >= 0 && index < qvalTypeGetMemberCount(decl) ? members_of(decl)[index] : nullptr;
}

void qvalTypeIterateMembers(const Decl* decl, qval_member_visitor_t visitor, void* context) {
    for (const Decl* const member : members_of(decl)) {
        // A visitor that returns 0 ends the walk; the members after it are not visited.
        if (visitor(member, context) == 0) return;
    }
}

// Values

template <typename Number>
void set_number(Container* value, IEC_TYPE type, Number number) {
    *value = {.type = type};
    // Copies the number's own width to the start of the value, 4 bytes for a float and 8 for a
    // double. The assignment before it has cleared the flags and the count of an earlier value.
    std::memcpy(&value->value, &number, sizeof number);
}

// For integers the caller names the IEC type, since several IEC types share one width.
constexpr auto qvalVarSetUint32 = set_number<uint32_t>;
constexpr auto qvalVarSetUint64 = set_number<uint64_t>;
constexpr auto qvalVarSetInt32 = set_number<int32_t>;
constexpr auto qvalVarSetInt64 = set_number<int64_t>;

void qvalVarSetFloat(Container* value, float number) {
    set_number(value, IEC_REAL, number);
}

void qvalVarSetDouble(Container* value, double number) {
    set_number(value, IEC_LREAL, number);
}

void qvalInitVariable(Container* value) {
    *value = {};
}

// Meant for fresh containers: it overwrites whatever they held and frees nothing.
void qvalInitArgs(int32_t count, Container* values) {
    std::fill_n(values, count, Container{});
}

void qvalFreeVariable(Container* value) {
    self().free(*value);
}

void qvalFreeArgs(int32_t count, Container* values) {
    for (Container& value : std::span(values, count)) self().free(value);
}

const char* copy_of(const char* text) {
    // The closing zero is copied too, so "abc" takes 4 bytes.
    const size_t size = std::strlen(text) + 1;
    return static_cast<char*>(std::memcpy(self().allocate(size), text, size));
}

// The element is marked as not owned. The text stays the caller's and must outlive the element.
void qvalStringSetFromCString(_qval_string_impl_t* element, const char* text) {
    *element = {text, 0};
}

void qvalClearString(_qval_string_impl_t* element) {
    self().free(*element);
}

qval_result_t qvalStringAttachCopy(_qval_string_impl_t* element, const char* text) {
    // A refusal leaves the element untouched.
    if (call_fails(__func__)) return kRefused;
    *element = {copy_of(text), 1};
    return kDone;
}

// A container has no owner mark, unlike a string element. `free` therefore looks the text's
// address up among the blocks and passes over one that is not there.
void qvalVarSetFromCString(Container* value, const char* text) {
    *value = {.type = IEC_STRING};
    value->value.text = text;
}

qval_result_t qvalVarAttachString(Container* value, const char* text) {
    if (call_fails(__func__)) return kRefused;
    // The same setter as for a foreign text, but the copy is a recorded block, which
    // `qvalFreeVariable` releases.
    qvalVarSetFromCString(value, copy_of(text));
    return kDone;
}

qval_result_t qvalInitTypeArrayVar(Container* value, IEC_TYPE type, uint32_t count) {
    // The container counts elements in 16 bits, so 65535 is the most it can hold, and 65536 is
    // refused rather than cut to 0.
    if (call_fails(__func__) || count == 0 || count > UINT16_MAX) return kRefused;
    *value = {.type = type, .count = static_cast<uint16_t>(count), .flags = QVAL_FLAG_ARRAY};
    // Each element gets 8 bytes whatever its type. The block is zeroed, so string elements start
    // without a text and as not owned.
    value->value.elements = self().allocate(count * sizeof(uint64_t));
    return kDone;
}

}  // namespace

ComponentService::ComponentService() {
    constexpr uint32_t kTypeBits = 0x100;
    for (IEC_TYPE type = IEC_BOOL; type <= IEC_LINT; ++type) {
        // Leaves `operations` null, which the functions above take as a declaration without
        // members or reference count.
        iec_types_[type - IEC_BOOL] = {.name = "elementary", .attributes = {.type_bits = kTypeBits + type}};
    }
}

const qval_typedecl_base_t* ComponentService::declaration_of(IEC_TYPE type) const {
    return type >= IEC_BOOL && type <= IEC_LINT ? &iec_types_[type - IEC_BOOL] : nullptr;
}

void* ComponentService::allocate(size_t size) {
    // Rounds up to whole 8-byte words, which gives the alignment: 9 bytes take 2 words.
    std::vector<uint64_t> block((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    void* const address = block.data();
    // Moving the vector into the map keeps its buffer, so the address taken before stays right.
    blocks_[address] = std::move(block);
    return address;
}

void ComponentService::free(qval_var_container_t& value) {
    const bool array = (value.flags & QVAL_FLAG_ARRAY) != 0;
    // The elements lie inside the array's block, so their texts must go before the block does.
    if (array && value.type == IEC_STRING) {
        for (auto& element : std::span(static_cast<_qval_string_impl_t*>(value.value.elements), value.count)) {
            free(element);
        }
    }
    // Erasing an address that is not recorded does nothing, so a caller's text survives this.
    if (array || value.type == IEC_STRING) blocks_.erase(array ? value.value.elements : value.value.text);
    value = {};
}

void ComponentService::free(_qval_string_impl_t& element) {
    // Only a text that `qvalStringAttachCopy` marked as owned is released.
    if (element.owned != 0) blocks_.erase(element.text);
    element = {};
}

extern "C" void* _im_qvalApiGetExport(uint32_t id) {
    platform_call(__func__);
    switch (id) {
// The braces let the compiler check each function against the signature in the list, so a mismatch
// does not build. An identifier that is not in the list gives null.
#define QVAL_OFFER(name, identifier, signature) \
    case identifier: return reinterpret_cast<void*>(std::add_pointer_t<signature>{name});
        QVAL_SERVICE_FUNCTIONS(QVAL_OFFER)
#undef QVAL_OFFER
        default: return nullptr;
    }
}

}  // namespace sim
