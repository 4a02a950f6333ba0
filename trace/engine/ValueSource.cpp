#include "trace/engine/ValueSource.h"

#include <bit>

#include "platform/variables.h"
#include "trace/engine/IecTypes.h"
#include "trace/engine/QvTraceDynDpApi.h"

namespace {

/// The elementary type behind a declared type; IEC_NONE for an array or a structure.
IEC_TYPE ElementaryTypeOf(const VariableInfo& variable) {
    const DataTypeSection* const section = dtsGetDtSection(variable.data_type.module);
    if (section == nullptr) return IEC_NONE;
    uint32_t index = variable.data_type.index;
    while (dtsDtIsDerived(section, index)) {
        DerivedTypeInfo base{};
        if (dtsDerivedDtGetType(section, index, &base) != 0 || base.count != 1) return IEC_NONE;
        if (base.type != IEC_NONE) return base.type;
        index = base.index;
    }
    return variable.size == sizeof(int32_t) && dtsDtIsEnum(section, index) ? IEC_DINT : IEC_NONE;
}

Status ResolveProcessVariable(const char* name, ValueSource& source) {
    VariableInfo variable{};
    if (PVx_access(name, &variable) != 0 || variable.address == nullptr || variable.size <= 0) {
        return TRC_E_INVALID_NAME;
    }
    const IEC_TYPE type = variable.type != IEC_NONE ? variable.type : ElementaryTypeOf(variable);
    const auto size = static_cast<uint32_t>(variable.size);
    const bool fitsSlot = std::has_single_bit(size) && size <= sizeof(uint64_t);
    const bool isNumber = IecSizeOf(type) != 0 && IecSizeOf(type) <= size;
    if (variable.count != 1 || variable.indirect != 0 || !fitsSlot || !isNumber) return TRC_E_TYPE_UNSUPPORTED;
    source = {.type = type, .size = static_cast<uint8_t>(size), .address = variable.address};
    return TRC_OK;
}

}  // namespace

Status ResolveValueSource(const char* name, ValueSource& source) {
    if (name[0] != '*') return ResolveProcessVariable(name, source);
    const std::optional<ValueSource> registered = QueryRtvTraceVariable(name);
    if (!registered) return TRC_E_INVALID_NAME;
    source = *registered;
    return TRC_OK;
}
