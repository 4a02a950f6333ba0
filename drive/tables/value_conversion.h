// Moves parameter values between the application's form, the drive's form and text, as their descriptors say.
// Nothing here allocates or waits, so cyclic code may call it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "drive/tables/descriptors.h"

namespace krx {

/// Copies a value and returns its length; an unknown parameter counts as six bytes. A value longer than
/// `kShortValueMax` is not copied: it travels in segments.
uint16_t copy_service_par_dat(DrvParId id, const void* source, void* destination,
                              const ParDescTable& table = own_par_desc());

/// The text of a value that was read from a drive.
struct [[nodiscard]] ValueText {
    NcErrorNumber error = NcErrorNumber::None;
    uint16_t length = 0;  ///< Of the value, not of the text.
    uint16_t text_length = 0;
    std::array<char, 64> buffer{};

    [[nodiscard]] bool failed() const { return error != NcErrorNumber::None; }
    /// A byte string's text is its bytes, which may include NULs.
    [[nodiscard]] std::string_view text() const { return {buffer.data(), text_length}; }
};

/// A value that `data` does not hold in full, and a byte string longer than `kShortValueMax`, give only their length.
/// Fails with ParameterIdUnknown or ValueToTextFailed.
ValueText convert_rd_dat_to_text(DrvParId id, std::span<const uint8_t> data,
                                 const ParDescTable& table = own_par_desc());

/// The text of one number: the low bytes of `bits`, taken as a type that has a `number_size`.
ValueText number_to_text(ParType type, uint32_t bits);

/// A value that is ready to be written to a drive.
struct [[nodiscard]] WriteValue {
    NcErrorNumber error = NcErrorNumber::None;
    uint16_t length = 0;
    std::array<uint8_t, 16> data{};  ///< Zero behind the value.

    [[nodiscard]] bool failed() const { return error != NcErrorNumber::None; }
};

/// Integers are decimal, or hexadecimal after "0x"; one character separates the members of a structure. A byte string
/// longer than `kShortValueMax` gives only its length: its bytes are the text itself, which may be shorter.
/// Fails with ParameterIdUnknown, or with TextToValueFailed for a type without a text form or a missing number.
WriteValue convert_text_to_wr_dat(DrvParId id, std::string_view text, const ParDescTable& table = own_par_desc());

}  // namespace krx
