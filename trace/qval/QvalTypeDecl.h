// The declarations that tell a front end what a component object offers: a tree that is built once and then only read.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/component_objects.h"
#include "trace/include/QvTraceTypes.h"

/// The object of a C part that the service hands back. The C part lies right behind the pointer to the virtual table,
/// so the lowest addresses are those of no object.
template <typename Object, typename CPart>
Object* ObjectOf(CPart* part) {
    return reinterpret_cast<uintptr_t>(part) > sizeof(void*) ? static_cast<Object*>(part) : nullptr;
}

/// What the C part alone can tell; 0 for any other key.
uintptr_t _QvalTypeGetDefaultAttr(const qval_typedecl_base_t* decl, QVAL_TYPE_ATTR_KEYS key);

class AbstractQvalTypeDecl : public qval_typedecl_base_t {
public:
    static const qval_typedecl_operations_t VTblRedir;

    AbstractQvalTypeDecl(const AbstractQvalTypeDecl&) = delete;
    AbstractQvalTypeDecl& operator=(const AbstractQvalTypeDecl&) = delete;
    virtual ~AbstractQvalTypeDecl() = default;

    virtual uintptr_t getRawDeclAttr(QVAL_TYPE_ATTR_KEYS key) const { return _QvalTypeGetDefaultAttr(this, key); }
    /// Returns the number of members. `out` may be null.
    virtual int32_t getRawMemberArray(const qval_typedecl_base_t* const** out) const;

protected:
    AbstractQvalTypeDecl(std::string declName, QVAL_CLASSIFIER classifier);

    /// Refers to the declaration of an enum, or to the service's of an IEC type; null when it has none.
    void setType(const qval_typedecl_base_t* type);

private:
    std::string name_;
};

/// A declaration with members, which it owns.
class AbstractQvalTypeGroup : public AbstractQvalTypeDecl {
public:
    ~AbstractQvalTypeGroup() override;

    int32_t getRawMemberArray(const qval_typedecl_base_t* const** out) const override;

    template <typename Member, typename... Arguments>
    Member& add(Arguments&&... arguments) {
        auto member = std::make_unique<Member>(std::forward<Arguments>(arguments)...);
        member->parent = this;
        members_.push_back(member.get());
        return *member.release();
    }

protected:
    using AbstractQvalTypeDecl::AbstractQvalTypeDecl;

private:
    std::vector<const qval_typedecl_base_t*> members_;  ///< The service reads this array.
};

// Enumerations

class QvalTypeEnumTypeGroup final : public AbstractQvalTypeGroup {
public:
    struct Item {
        const char* name;
        int32_t value;
    };

    QvalTypeEnumTypeGroup(const char* enumName, std::span<const Item> items);
};

class QvalTypeEnumTypeItem final : public AbstractQvalTypeDecl {
public:
    QvalTypeEnumTypeItem(const QvalTypeEnumTypeGroup& group, const QvalTypeEnumTypeGroup::Item& item);
};

/// For the three enumerations below, which are declared together when the first is asked for.
template <typename Enum>
struct QvalTypeEnumTypeGroup_helper {
    static const QvalTypeEnumTypeGroup& GetDecl();
};

template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceRecorderStateEnum>::GetDecl();
template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceTriggerConditionEnum>::GetDecl();
template <>
const QvalTypeEnumTypeGroup& QvalTypeEnumTypeGroup_helper<QvTraceTaskClassEnum>::GetDecl();

// Variables and arguments

class AbstractQvalTypeIecMember : public AbstractQvalTypeDecl {
public:
    uintptr_t getRawDeclAttr(QVAL_TYPE_ATTR_KEYS key) const override;

protected:
    AbstractQvalTypeIecMember(std::string memberName, QVAL_CLASSIFIER classifier, IEC_TYPE type,
                              uint32_t arrayLength = 0);

private:
    uint32_t arrayLength_;
};

class QvalSimpleVariableType : public AbstractQvalTypeIecMember {
public:
    QvalSimpleVariableType(std::string memberName, IEC_TYPE type)
        : AbstractQvalTypeIecMember(std::move(memberName), QVAL_VARIABLE, type) {}
};

class QvalTypeEnumVarType final : public QvalSimpleVariableType {
public:
    QvalTypeEnumVarType(const char* memberName, const QvalTypeEnumTypeGroup& type)
        : QvalSimpleVariableType(memberName, IEC_DINT) {
        setType(&type);
    }
};

class QvalSimpleArrayVarType final : public AbstractQvalTypeIecMember {
public:
    QvalSimpleArrayVarType(const char* memberName, IEC_TYPE type, uint32_t length)
        : AbstractQvalTypeIecMember(memberName, QVAL_ARRAY_VARIABLE, type, length) {}
};

/// An input.
class QvalSimpleArgumentType : public AbstractQvalTypeIecMember {
public:
    QvalSimpleArgumentType(const char* memberName, IEC_TYPE type)
        : AbstractQvalTypeIecMember(memberName, QVAL_ARGUMENT, type) {
        attributes.direction = QVAL_IN;
    }
};

class QvalTypeEnumArgumentType final : public QvalSimpleArgumentType {
public:
    QvalTypeEnumArgumentType(const char* memberName, const QvalTypeEnumTypeGroup& type)
        : QvalSimpleArgumentType(memberName, IEC_DINT) {
        setType(&type);
    }
};

/// An output.
class QvalSimpleArrayParamType final : public AbstractQvalTypeIecMember {
public:
    QvalSimpleArrayParamType(const char* memberName, IEC_TYPE type, uint32_t length)
        : AbstractQvalTypeIecMember(memberName, QVAL_ARRAY_ARGUMENT, type, length) {
        attributes.direction = QVAL_OUT;
    }
};

// Methods and interfaces

/// A method without arguments.
class QvalSimpleFunctionType final : public AbstractQvalTypeDecl {
public:
    explicit QvalSimpleFunctionType(const char* methodName) : AbstractQvalTypeDecl(methodName, QVAL_METHOD) {}
};

class QvalParametrizedMethodType final : public AbstractQvalTypeGroup {
public:
    explicit QvalParametrizedMethodType(const char* methodName) : AbstractQvalTypeGroup(methodName, QVAL_METHOD) {}
};

class QvalInterfaceType final : public AbstractQvalTypeGroup {
public:
    QvalInterfaceType(const char* typeName, void (*declareMembers)(QvalInterfaceType&))
        : AbstractQvalTypeGroup(typeName, QVAL_INTERFACE) {
        declareMembers(*this);
    }
};
