// The libraries that compute drives inside the controller: "krx10hvl" and its copy "krx10hvl2" (drives in the
// controller) and "krx10sim" (simulated drives). Each is a module with a FunctionTable in section 1 and its own data in
// section 2.
//
// A library serves the telegrams that a drive on the network would. Everything that it is handed belongs to the caller
// and must stay in place for as long as the cycle function is called.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vdrive {

inline constexpr uint16_t kFunctionSection = 1;
inline constexpr uint16_t kDataSection = 2;

/// Carries one acyclic telegram. The sender fills it while `full` is 0 and then sets `full`; the receiver clears `full`
/// when it has taken the telegram, and leaves the rest as it is. No lock is involved.
struct Slot {
    uint32_t full;
    uint32_t length;
    std::array<uint8_t, 256> telegram;
};
static_assert(sizeof(Slot) == 264);

struct Mailbox {
    Slot request;
    Slot response;
};
static_assert(sizeof(Mailbox) == 528);

inline constexpr size_t kMaxHardwareName = 35;

/// One channel of one drive.
struct Node {
    std::array<char, kMaxHardwareName + 1> hardware_name;
    uint8_t number;
    uint8_t channel;
    uint16_t reserved;
    const uint8_t* output;  ///< The 12-byte cyclic telegram to the drive.
    uint8_t* input;         ///< The 76 bytes from the drive in the fixed layout; the library leaves out the user data.
    Slot* request;
    Slot* response;
    uint8_t* user_output;
    uint32_t user_output_size;
    uint8_t* user_input;
    uint32_t user_input_size;
};
static_assert(sizeof(Node) == 72 && offsetof(Node, user_output) == 56 && offsetof(Node, user_input) == 64);

/// Drives that can couple values among each other, as on one network.
struct Interface {
    uint8_t index;
    uint16_t node_count;
    Node* nodes;
    uint32_t broadcast_size;
    uint8_t* broadcast;  ///< Stands for the managing node's broadcast frame.
};

/// What a library is started with.
struct Configuration {
    uint8_t task_class;
    uint8_t interface_count;
    uint32_t cycle_time_us;
    const uint32_t* network_time;  ///< Microseconds; current whenever `cycle` is called.
    Interface* interfaces;

    /// How long the caller waits for an answer; 0 for its usual time. Whoever knows that the drives are slower sets
    /// these before the library is started.
    uint32_t acyclic_timeout_us;
    uint32_t cyclic_timeout_us;

    /// Set by the library's start function. To be called once in every cycle of `task_class`, after the outputs have
    /// been written. It neither waits nor allocates.
    void (*cycle)(void* argument);
    void* cycle_argument;
};

struct FunctionTable {
    /// Creates the drives, which then wait in their boot loader. `data` is the library's section 2. Not for cyclic
    /// contexts. 0, or the library's error number; after an error `cycle` is not set.
    uint32_t (*start)(const void* data, Configuration* configuration);
};

}  // namespace vdrive
