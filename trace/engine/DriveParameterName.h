// The names of drive parameters: "*KRX:" drive ["_" text axis] ":" parameter ID.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

struct DriveParameterName {
    std::string_view drive;  ///< Part of the name that was split.
    int axis;                ///< 1 to 99; 1 when the name gives none.
    uint16_t parId;          ///< Not 0.

    bool operator==(const DriveParameterName&) const = default;
};

/// Nothing for a malformed name.
std::optional<DriveParameterName> SplitDriveParameterName(std::string_view name);
