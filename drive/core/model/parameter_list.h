// The lists of drive parameters that commands send or read back, one entry per request.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "drive/include/parameter_ids.h"

namespace krx {

struct ParameterListEntry {
    DrvParId par_id{};
    uint8_t length = 0;
    std::array<uint8_t, 6> data{};  ///< As it goes on the wire.
    void* field = nullptr;          ///< Read lists: where the answer goes.
};

enum class ParameterListState : uint8_t { Send, Await, Done };

/// One per drive channel, reused by every list command of that channel.
struct ParameterList {
    /// The longest list is an initial set-up of 49 parameters and its start command.
    static constexpr size_t kCapacity = 50;

    uint16_t count = 0;
    uint16_t index = 0;
    ParameterListState state = ParameterListState::Send;
    bool ok = true;
    uint8_t init_bit = 0;       ///< The group that the list initialises, if any.
    uint8_t* status = nullptr;  ///< The application's byte that receives `ok` at the end, if any.
    std::array<ParameterListEntry, kCapacity> entries{};

    void reset() {
        count = index = 0;
        state = ParameterListState::Send;
        ok = true;
        init_bit = 0;
        status = nullptr;
    }
};

}  // namespace krx
