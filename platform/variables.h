// Process variables of the PLC programs, found by name, and the data types that describe them.
#pragma once

#include <cstdint>

#include "platform/iec_types.h"

struct DataTypeSection;  ///< The table that holds the declared types of a program.

/// Names one declared type.
struct DataTypeRef {
    uint32_t module;  ///< Leads to the section, see dtsGetDtSection.
    uint32_t index;   ///< The type within that section.
};

struct VariableInfo {
    void* address;
    int32_t size;           ///< Bytes of the whole variable.
    uint32_t count;         ///< Array elements; 1 for a single value.
    uint8_t indirect;       ///< Non-zero when `address` does not lead straight to the value.
    IEC_TYPE type;          ///< IEC_NONE for a declared type, which `data_type` then names.
    DataTypeRef data_type;  ///< Valid when `type` is IEC_NONE.
};

/// What a derived type is made from: `count` elements of an elementary type or of another declared type.
struct DerivedTypeInfo {
    IEC_TYPE type;   ///< IEC_NONE when the elements are of the declared type `index`.
    uint32_t index;  ///< In the same section.
    uint32_t count;
};

extern "C" {

/// Looks a variable up by its full name ("Program:variable.member"). Returns 0 when it exists.
int PVx_access(const char* name, VariableInfo* info);

/// Null when the module has no declared types.
const DataTypeSection* dtsGetDtSection(uint32_t module);
bool dtsDtIsDerived(const DataTypeSection* section, uint32_t index);
bool dtsDtIsEnum(const DataTypeSection* section, uint32_t index);
/// Returns 0 when `index` is a derived type.
int dtsDerivedDtGetType(const DataTypeSection* section, uint32_t index, DerivedTypeInfo* base);
}
