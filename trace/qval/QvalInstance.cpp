#include "trace/qval/QvalInstance.h"

#include "trace/qval/QvalApi.h"
#include "trace/support/NoMemory.h"
#include "trace/support/Text.h"

namespace {

using Instance = AbstractBaseQvalInstance;
using Iterator = AbstractBaseHdaIterator;

template <typename Object, typename CPart>
intptr_t Redir_InternalCmd(CPart* part, uint32_t command, ...) {
    auto* const self = ObjectOf<Object>(part);
    if (self == nullptr) return 0;
    va_list arguments;
    va_start(arguments, command);
    const intptr_t answer = self->do_InternalCmd(command, arguments);
    va_end(arguments);
    return answer;
}

intptr_t DefaultAnswerTo(uint32_t command) {
    return command == QVAL_CMD_PROBE ? -1 : 0;
}

const qval_typedecl_base_t* Redir_GetType(qval_instance_base_t* instance) {
    const auto* const self = ObjectOf<Instance>(instance);
    return self != nullptr ? static_cast<const QvalInterfaceType*>(self->declaration) : nullptr;
}

bool IsArgumentList(int32_t count, const qval_var_container_t* values) {
    return count == 0 || (count > 0 && values != nullptr);
}

int32_t Redir_Invoke(qval_instance_base_t* instance, const char* name, int32_t nIn, const qval_var_container_t* in,
                     int32_t nOut, qval_var_container_t* out) {
    auto* const self = ObjectOf<Instance>(instance);
    if (self == nullptr) return TRC_E_INVALID_INSTANCE;
    if (IsEmpty(name) || !IsArgumentList(nIn, in) || !IsArgumentList(nOut, out)) return TRC_E_BAD_ARGS;
    return NoMemoryAsStatus([&] { return self->do_Invoke(name, nIn, in, nOut, out); });
}

int32_t Redir_GetVal(qval_instance_base_t* instance, const char* name, qval_var_container_t* out) {
    const auto* const self = ObjectOf<Instance>(instance);
    if (self == nullptr) return TRC_E_INVALID_INSTANCE;
    if (name == nullptr || out == nullptr) return TRC_E_NULL_ARG;
    return NoMemoryAsStatus([&] { return self->do_GetVal(name, *out); });
}

int32_t Redir_SetVal(qval_instance_base_t* instance, const char* name, const qval_var_container_t* in) {
    auto* const self = ObjectOf<Instance>(instance);
    if (self == nullptr) return TRC_E_INVALID_INSTANCE;
    if (name == nullptr || in == nullptr) return TRC_E_NULL_ARG;
    return NoMemoryAsStatus([&] { return self->do_SetVal(name, *in); });
}

int32_t Redir_HdaFactory(qval_instance_base_t* instance, const char* name, qval_hda_iter_base_t** out) {
    auto* const self = ObjectOf<Instance>(instance);
    if (self == nullptr) return TRC_E_INVALID_INSTANCE;
    if (out == nullptr) return TRC_E_NULL_ARG;
    *out = nullptr;
    if (name == nullptr) return TRC_E_NULL_ARG;
    return NoMemoryAsStatus([&] { return self->createHdaIterator(name, *out); });
}

void _DeleteByCallingVirtualDestruct(qval_hda_iter_base_t* iterator) {
    delete ObjectOf<Iterator>(iterator);
}

int32_t Redir_ReadHdaValue(qval_hda_iter_base_t* iterator, QVAL_READ_HDA_ACTION action, uint64_t* time,
                           qval_var_container_t* out) {
    auto* const self = ObjectOf<Iterator>(iterator);
    if (self == nullptr) return TRC_E_INVALID_INSTANCE;
    if (time == nullptr && out == nullptr) return TRC_E_BAD_ARGS;
    uint64_t beginning = 0;
    return self->do_ReadHdaValue(action, time != nullptr ? *time : beginning, out);
}

}  // namespace

const qval_instance_operations_t AbstractBaseQvalInstance::VTblRedir{Redir_GetType, Redir_InternalCmd<Instance>,
                                                                     Redir_Invoke, Redir_GetVal, Redir_SetVal};

intptr_t AbstractBaseQvalInstance::do_InternalCmd(uint32_t command, va_list /*arguments*/) {
    constexpr qval_hda_factory_t Factory = Redir_HdaFactory;
    return command == QVAL_CMD_HDA_FACTORY ? reinterpret_cast<intptr_t>(Factory) : DefaultAnswerTo(command);
}

Status AbstractBaseQvalInstance::do_Invoke(const char* /*method*/, int /*nIn*/, const qval_var_container_t* /*in*/,
                                           int nOut, qval_var_container_t* out) {
    qvalInitArgs(nOut, out);
    return TRC_E_NOT_SUPPORTED;
}

Status AbstractBaseQvalInstance::do_GetVal(const char* /*member*/, qval_var_container_t& out) const {
    qvalInitVariable(&out);
    return TRC_E_NOT_SUPPORTED;
}

Status AbstractBaseQvalInstance::do_SetVal(const char* /*member*/, const qval_var_container_t& /*in*/) {
    return TRC_E_NOT_SUPPORTED;
}

Status AbstractBaseQvalInstance::createHdaIterator(const char* /*member*/, qval_hda_iter_base_t*& out) {
    out = nullptr;
    return TRC_E_NOT_SUPPORTED;
}

const qval_hda_iter_operations_t AbstractBaseHdaIterator::VTblRedir{_DeleteByCallingVirtualDestruct,
                                                                    Redir_InternalCmd<Iterator>, Redir_ReadHdaValue};

intptr_t AbstractBaseHdaIterator::do_InternalCmd(uint32_t command, va_list /*arguments*/) {
    return DefaultAnswerTo(command);
}

Status AbstractBaseHdaIterator::do_ReadHdaValue(QVAL_READ_HDA_ACTION /*action*/, uint64_t& time,
                                                qval_var_container_t* out) {
    time = 0;
    if (out != nullptr) qvalInitVariable(out);
    return TRC_E_NOT_SUPPORTED;
}
