// The controller's codes for the elementary data types of PLC variables. Compiles as C too.
#pragma once

#include <stdint.h>

/// One of the codes below; 0 where a type is not elementary or not known.
typedef int32_t IEC_TYPE;

enum {
    IEC_NONE = 0,
    IEC_BOOL = 1,
    IEC_SINT = 2,
    IEC_INT = 3,
    IEC_DINT = 4,
    IEC_USINT = 5,
    IEC_UINT = 6,
    IEC_UDINT = 7,
    IEC_REAL = 8,
    IEC_STRING = 9,
    IEC_ULINT = 10,
    IEC_CODE_11 = 11,  ///< Held in 32 bits without a sign.
    IEC_CODE_12 = 12,  ///< Held in 32 bits with a sign.
    IEC_CODE_13 = 13,  ///< Held in 32 bits without a sign.
    IEC_LREAL = 14,
    IEC_CODE_15 = 15,  ///< Not a single number.
    IEC_CODE_16 = 16,  ///< Held in 32 bits without a sign.
    IEC_BYTE = 17,
    IEC_WORD = 18,
    IEC_DWORD = 19,
    IEC_LWORD = 20,
    IEC_CODE_21 = 21,  ///< Not a single number.
    IEC_CODE_22 = 22,  ///< Not a single number.
    IEC_LINT = 23
};
