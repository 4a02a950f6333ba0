#include "trace/qval/QvalTypeDecl.h"

#include <bit>

#include "trace/qval/QvalApi.h"

namespace {

/// Declarations last as long as the library, so references are not counted.
int32_t static_ref_count(const qval_typedecl_base_t* decl) {
    constexpr int32_t Forever = 0x7FFFFFFE;
    return ObjectOf<const AbstractQvalTypeDecl>(decl) != nullptr ? Forever : -1;
}

uintptr_t Redir_GetRawDeclAttr(const qval_typedecl_base_t* decl, QVAL_TYPE_ATTR_KEYS key) {
    const auto* const self = ObjectOf<const AbstractQvalTypeDecl>(decl);
    return self != nullptr ? self->getRawDeclAttr(key) : 0;
}

int32_t Redir_GetRawMemberArray(const qval_typedecl_base_t* decl, const qval_typedecl_base_t* const** out) {
    const auto* const self = ObjectOf<const AbstractQvalTypeDecl>(decl);
    return self != nullptr ? self->getRawMemberArray(out) : -1;
}

constexpr QvalTypeEnumTypeGroup::Item RecorderStates[] = {
    {"DISABLED", DISABLED},
    {"NOT_CONFIGURED", NOT_CONFIGURED},
    {"READY_TO_APPLY", READY_TO_APPLY},
    {"CONFIG_PROCESSING", CONFIG_PROCESSING},
    {"CONFIG_APPLIED", CONFIG_APPLIED},
    {"WAIT_START_TRIGGER", WAIT_START_TRIGGER},
    {"WAIT_STOP_EVENT", WAIT_STOP_EVENT},
    {"PROCESS_DATA", PROCESS_DATA},
    {"DATA_AVAILABLE", DATA_AVAILABLE},
    {"CONFIGURE_FAILED", CONFIGURE_FAILED},
    {"RECORD_ABORTED", RECORD_ABORTED},
    {"RECORD_FAILURE", RECORD_FAILURE},
};

constexpr QvalTypeEnumTypeGroup::Item TriggerConditions[] = {
    {"IN_WINDOW", IN_WINDOW},
    {"OUT_OF_WINDOW", OUT_OF_WINDOW},
    {"ABOVE_THRESHOLD", ABOVE_THRESHOLD},
    {"BELOW_THRESHOLD", BELOW_THRESHOLD},
    {"ENTER_WINDOW", ENTER_WINDOW},
    {"LEAVE_WINDOW", LEAVE_WINDOW},
    {"GOES_ABOVE_WINDOW", GOES_ABOVE_WINDOW},
    {"GOES_BELOW_WINDOW", GOES_BELOW_WINDOW},
};

constexpr QvalTypeEnumTypeGroup::Item TaskClasses[] = {
    {"TC #1", TrcCyclic_1}, {"TC #2", TrcCyclic_2}, {"TC #3", TrcCyclic_3}, {"TC #4", TrcCyclic_4},
    {"TC #5", TrcCyclic_5}, {"TC #6", TrcCyclic_6}, {"TC #7", TrcCyclic_7}, {"TC #8", TrcCyclic_8},
};

struct EnumDeclContainer {
    QvalTypeEnumTypeGroup recorderState{"QvTraceRecorderStateEnum", RecorderStates};
    QvalTypeEnumTypeGroup triggerCondition{"QvTraceTriggerConditionEnum", TriggerConditions};
    QvalTypeEnumTypeGroup taskClass{"QvTraceTaskClassEnum", TaskClasses};

    static const EnumDeclContainer& Get() {
        static const EnumDeclContainer container;
        return container;
    }
};

}  // namespace

uintptr_t _QvalTypeGetDefaultAttr(const qval_typedecl_base_t* decl, QVAL_TYPE_ATTR_KEYS key) {
    if (decl == nullptr || std::bit_cast<uint32_t>(decl->attributes) == 0) return 0;
    switch (key) {
        case QVAL_ATTR_CLASSIFIER: return decl->attributes.classifier;
        case QVAL_ATTR_TYPE_BITS: return decl->attributes.type_bits;
        case QVAL_ATTR_HAS_TYPE: return decl->attributes.has_type;
        case QVAL_ATTR_DIRECTION: return decl->attributes.direction;
        case QVAL_ATTR_HISTORY: return decl->attributes.history;
        case QVAL_ATTR_SPARE: return decl->attributes.spare;
        case QVAL_ATTR_DETAIL: return decl->detail;
        default: return 0;
    }
}

const qval_typedecl_operations_t AbstractQvalTypeDecl::VTblRedir{static_ref_count, static_ref_count,
                                                                 Redir_GetRawDeclAttr, Redir_GetRawMemberArray};

AbstractQvalTypeDecl::AbstractQvalTypeDecl(std::string declName, QVAL_CLASSIFIER classifier)
    : qval_typedecl_base_t{.operations = &VTblRedir}, name_(std::move(declName)) {
    name = name_.c_str();
    attributes.classifier = classifier;
}

int32_t AbstractQvalTypeDecl::getRawMemberArray(const qval_typedecl_base_t* const** out) const {
    if (out != nullptr) *out = nullptr;
    return 0;
}

void AbstractQvalTypeDecl::setType(const qval_typedecl_base_t* type) {
    detail = reinterpret_cast<uintptr_t>(type);
    attributes.type_bits = type != nullptr ? type->attributes.type_bits : 0;
    attributes.has_type = type != nullptr;
}

AbstractQvalTypeGroup::~AbstractQvalTypeGroup() {
    for (const qval_typedecl_base_t* const member : members_) delete static_cast<const AbstractQvalTypeDecl*>(member);
}

int32_t AbstractQvalTypeGroup::getRawMemberArray(const qval_typedecl_base_t* const** out) const {
    if (out != nullptr) *out = members_.empty() ? nullptr : members_.data();
    return static_cast<int32_t>(members_.size());
}

AbstractQvalTypeIecMember::AbstractQvalTypeIecMember(std::string memberName, QVAL_CLASSIFIER classifier, IEC_TYPE type,
                                                     uint32_t arrayLength)
    : AbstractQvalTypeDecl(std::move(memberName), classifier), arrayLength_(arrayLength) {
    setType(qvalTypeGetDeclOfIecType(type));
}

uintptr_t AbstractQvalTypeIecMember::getRawDeclAttr(QVAL_TYPE_ATTR_KEYS key) const {
    return key == QVAL_ATTR_ARRAY_LENGTH ? arrayLength_ : AbstractQvalTypeDecl::getRawDeclAttr(key);
}

QvalTypeEnumTypeGroup::QvalTypeEnumTypeGroup(const char* enumName, std::span<const Item> items)
    : AbstractQvalTypeGroup(enumName, QVAL_ENUM_TYPE) {
    setType(qvalTypeGetDeclOfIecType(IEC_DINT));
    for (const Item& item : items) add<QvalTypeEnumTypeItem>(*this, item);
}

QvalTypeEnumTypeItem::QvalTypeEnumTypeItem(const QvalTypeEnumTypeGroup& group, const QvalTypeEnumTypeGroup::Item& item)
    : AbstractQvalTypeDecl(item.name, QVAL_ENUM_ITEM) {
    attributes.type_bits = group.attributes.type_bits;
    detail = item.value;
}

template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceRecorderStateEnum>::GetDecl() {
    return EnumDeclContainer::Get().recorderState;
}

template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceTriggerConditionEnum>::GetDecl() {
    return EnumDeclContainer::Get().triggerCondition;
}

template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceTaskClassEnum>::GetDecl() {
    return EnumDeclContainer::Get().taskClass;
}
