// The Qval component-object service, through which front ends browse and use the objects of modules. It sees an
// object, a declaration or an iterator as a C record that begins with a table of operations, and calls those in its own
// tasks. A negative status is a failure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/iec_types.h"
#include "platform/service_registry.h"

// Values

/// An element of a string array; the service's own.
struct _qval_string_impl_t {
    const char* text;
    uint32_t owned;
};

inline constexpr uint8_t QVAL_FLAG_ARRAY = 2;
inline constexpr uint32_t QVAL_LAST_SCALAR_TYPE = 255;

struct qval_var_container_t {
    IEC_TYPE type;   ///< IEC_NONE: empty.
    uint16_t count;  ///< Of an array's elements.
    uint8_t reserved;
    uint8_t flags;
    union {
        uint64_t scalar;   ///< A shorter number stands in the low bytes.
        const char* text;  ///< For IEC_STRING.
        void* elements;    ///< For an array; 8 bytes each.
    } value;
};
static_assert(sizeof(qval_var_container_t) == 16 && offsetof(qval_var_container_t, value) == 8);
static_assert(offsetof(qval_var_container_t, flags) == 7 && sizeof(_qval_string_impl_t) == 8);

// Declarations

enum QVAL_TYPE_ATTR_KEYS : uint32_t {
    QVAL_ATTR_CLASSIFIER = 1,
    QVAL_ATTR_TYPE_BITS = 2,
    QVAL_ATTR_HAS_TYPE = 3,
    QVAL_ATTR_DIRECTION = 4,
    QVAL_ATTR_HISTORY = 5,  ///< The values are read through a history iterator.
    QVAL_ATTR_SPARE = 6,
    QVAL_ATTR_ARRAY_LENGTH = 5001,
    QVAL_ATTR_DETAIL = 5002,
};

enum QVAL_CLASSIFIER : uint32_t {
    QVAL_ENUM_TYPE = 16,
    QVAL_ENUM_ITEM = 17,
    QVAL_INTERFACE = 32,
    QVAL_METHOD = 33,
    QVAL_VARIABLE = 40,
    QVAL_ARRAY_VARIABLE = 42,
    QVAL_ARGUMENT = 44,
    QVAL_ARRAY_ARGUMENT = 46,
};

enum QVAL_DIRECTION : uint32_t { QVAL_IN = 1, QVAL_OUT = 2 };

/// The attribute word, from its lowest bit up.
struct qval_type_attributes_t {
    uint32_t classifier : 10;
    uint32_t type_bits : 12;  ///< The service's own description of an IEC type.
    uint32_t has_type : 1;
    uint32_t reserved_23 : 1;
    uint32_t direction : 2;
    uint32_t history : 1;
    uint32_t spare : 1;
    uint32_t reserved_28 : 4;
};

struct qval_typedecl_base_t;

struct qval_typedecl_operations_t {
    int32_t (*AddRef)(const qval_typedecl_base_t* decl);
    int32_t (*Release)(const qval_typedecl_base_t* decl);
    uintptr_t (*GetRawDeclAttr)(const qval_typedecl_base_t* decl, QVAL_TYPE_ATTR_KEYS key);
    /// Returns the number of members.
    int32_t (*GetRawMemberArray)(const qval_typedecl_base_t* decl, const qval_typedecl_base_t* const** out);
};

struct qval_typedecl_base_t {
    const qval_typedecl_operations_t* operations;
    const char* name;
    const qval_typedecl_base_t* parent;
    qval_type_attributes_t attributes;
    uintptr_t detail;  ///< The declaration of a member's type, or the value of an enum item.
};
static_assert(sizeof(qval_typedecl_base_t) == 20);

// History iterators

enum QVAL_READ_HDA_ACTION : int32_t {
    QVAL_HDA_FIRST = 1,
    QVAL_HDA_NEXT = 2,      ///< The first value after the given time.
    QVAL_HDA_PREVIOUS = 3,  ///< The last one before it.
    QVAL_HDA_LAST = 4,
};

struct qval_hda_iter_base_t;

struct qval_hda_iter_operations_t {
    void (*Delete)(qval_hda_iter_base_t* iterator);
    intptr_t (*InternalCmd)(qval_hda_iter_base_t* iterator, uint32_t command, ...);
    /// `time`, in microseconds since 1970, becomes that of the value.
    int32_t (*ReadHdaValue)(qval_hda_iter_base_t* iterator, QVAL_READ_HDA_ACTION action, uint64_t* time,
                            qval_var_container_t* out);
};

struct qval_hda_iter_base_t {
    const qval_hda_iter_operations_t* operations;
};

// Instances

inline constexpr uint32_t QVAL_CMD_PROBE = 0;                 ///< Answered with -1; an unknown command with 0.
inline constexpr uint32_t QVAL_CMD_HDA_FACTORY = 0x194C6461;  ///< Answered with a qval_hda_factory_t.
inline constexpr uint32_t QVAL_CMD_MEMBER_KIND = 0x1C289B19;  ///< Takes a member's name; answered with one of these:
inline constexpr intptr_t QVAL_MEMBER_PLAIN = 0x10000001;
inline constexpr intptr_t QVAL_MEMBER_HISTORY = 0x10000004;

struct qval_instance_base_t;

using qval_hda_factory_t = int32_t (*)(qval_instance_base_t* instance, const char* name, qval_hda_iter_base_t** out);

struct qval_instance_operations_t {
    const qval_typedecl_base_t* (*GetType)(qval_instance_base_t* instance);
    intptr_t (*InternalCmd)(qval_instance_base_t* instance, uint32_t command, ...);
    int32_t (*Invoke)(qval_instance_base_t* instance, const char* name, int32_t in_count,
                      const qval_var_container_t* in, int32_t out_count, qval_var_container_t* out);
    int32_t (*GetVal)(qval_instance_base_t* instance, const char* name, qval_var_container_t* out);
    int32_t (*SetVal)(qval_instance_base_t* instance, const char* name, const qval_var_container_t* in);
};

struct qval_instance_base_t {
    const qval_instance_operations_t* operations;
    const char* category;
    const char* name;
    const void* declaration;  ///< The instance's own; the service asks GetType.
};

inline constexpr KX::IfIdentifierType QVAL_SERVICE_INTERFACE{591, 0x32220618};

/// What an entry of the service registry is when it has QVAL_SERVICE_INTERFACE.
struct QvalRegistryEntry : KX::IAbstractService {
    qval_instance_base_t* instance = nullptr;
};

// The service's functions. None is linked; each is fetched by its identifier.

/// Only the low byte counts; it is non-zero for success.
using qval_result_t = uint32_t;

/// Returns non-zero to go on.
using qval_member_visitor_t = int32_t (*)(const qval_typedecl_base_t* member, void* context);

/// Applies X to the name, identifier and type of each. The setters expect a value that holds nothing to be freed.
/// "Attach" copies a text, and "FromCString" refers to one that stays.
#define QVAL_SERVICE_FUNCTIONS(X)                                                                          \
    X(qvalTypeGetDeclOfIecType, 0xF3B636E8, const qval_typedecl_base_t*(IEC_TYPE))                         \
    X(qvalTypeAcquireDecl, 0x54496E41, void(const qval_typedecl_base_t*))                                  \
    X(qvalTypeReleaseDecl, 0xB7C4B503, void(const qval_typedecl_base_t*))                                  \
    X(qvalTypeGetBaseDecl, 0x8CCE56AC, const qval_typedecl_base_t*(const qval_typedecl_base_t*))           \
    X(qvalTypeGetParentDecl, 0xEDC5E923, const qval_typedecl_base_t*(const qval_typedecl_base_t*))         \
    X(qvalTypeGetNameOfDecl, 0xA7E9698E, const char*(const qval_typedecl_base_t*))                         \
    X(qvalTypeGetDeclClassifier, 0x224E387C, uint32_t(const qval_typedecl_base_t*, uint32_t))              \
    X(qvalTypeGetArgDirection, 0x7BCD8478, uint32_t(const qval_typedecl_base_t*))                          \
    X(qvalTypeGetMemberCount, 0x118B75EF, int32_t(const qval_typedecl_base_t*))                            \
    X(qvalTypeGetMemberAt, 0x9F647C30, const qval_typedecl_base_t*(const qval_typedecl_base_t*, int32_t))  \
    X(qvalTypeIterateMembers, 0x96CC7BDE, void(const qval_typedecl_base_t*, qval_member_visitor_t, void*)) \
    X(qvalInitVariable, 0x10D34E2A, void(qval_var_container_t*))                                           \
    X(qvalInitArgs, 0x1E4753EC, void(int32_t, qval_var_container_t*))                                      \
    X(qvalFreeVariable, 0x672C31EB, void(qval_var_container_t*))                                           \
    X(qvalFreeArgs, 0x69B82C2D, void(int32_t, qval_var_container_t*))                                      \
    X(qvalVarSetUint32, 0x6890C535, void(qval_var_container_t*, IEC_TYPE, uint32_t))                       \
    X(qvalVarSetUint64, 0xFC849445, void(qval_var_container_t*, IEC_TYPE, uint64_t))                       \
    X(qvalVarSetInt32, 0xA355300E, void(qval_var_container_t*, IEC_TYPE, int32_t))                         \
    X(qvalVarSetInt64, 0x3741617E, void(qval_var_container_t*, IEC_TYPE, int64_t))                         \
    X(qvalVarSetFloat, 0x8C4DF8B6, void(qval_var_container_t*, float))                                     \
    X(qvalVarSetDouble, 0x78C56B3B, void(qval_var_container_t*, double))                                   \
    X(qvalStringSetFromCString, 0x90BFD769, void(_qval_string_impl_t*, const char*))                       \
    X(qvalClearString, 0x7D071D10, void(_qval_string_impl_t*))                                             \
    X(qvalStringAttachCopy, 0x2C579F48, qval_result_t(_qval_string_impl_t*, const char*))                  \
    X(qvalVarSetFromCString, 0x244644AA, void(qval_var_container_t*, const char*))                         \
    X(qvalVarAttachString, 0x3C9C2B7D, qval_result_t(qval_var_container_t*, const char*))                  \
    X(qvalInitTypeArrayVar, 0xD7BDE25D, qval_result_t(qval_var_container_t*, IEC_TYPE, uint32_t))

extern "C" {

/// By name. The function with this identifier, or null.
void* _im_qvalApiGetExport(uint32_t id);
}
