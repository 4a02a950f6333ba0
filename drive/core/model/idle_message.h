// The messages with which cyclic code and actions hand slow work to the idle task.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace krx {

/// Each line names the message's arguments.
enum class IdleCode : uint32_t {
    InitNcLink = 1,
    NcLinkCommand = 2,
    DriveTraceCommand = 3,  ///< NcMod*, the drive-module NcObj*
    MessageText = 4,        ///< NcMsgBlock*, its snapshot or null
    BasisInit = 5,          ///< the BasisInitState that asked for it
    DrainTransfers = 6,
    LoadInitParameters = 7,      ///< NcMod*, NcObj*
    NetworkInit = 8,             ///< NcMod*, the NetInitReachedStep to start from
    ReadBootState = 9,           ///< NcMod*
    SaveInitParameters = 10,     ///< NcMod*, NcObj*
    MultiAxisTraceCommand = 11,  ///< the trace NcObj*
    SaveNetworkTrace = 12,       ///< NcMod*, the manager NcObj*
    CreateDataModule = 13,       ///< NcDataModuleRequest*, NcObj* or null
    ResetNetworkTrace = 14,
    Upload = 15,                  ///< NcMod*, the drive-module NcObj*
    InstallHook = 16,             ///< NcHookRequest*, err_rec*
    CollectSetupParameters = 17,  ///< NcObj*, NcAxisSetup*, ParameterList*
    ReadSafetyLogger = 251,
    ReadHardwareInfo = 253,
    SwitchObject = 254,  ///< NcObj*, NcAction
};

/// A word of a message: an address or a small number.
class IdleArgument {
public:
    IdleArgument() = default;

    template <typename T>
    IdleArgument(T* address) : word_(reinterpret_cast<uintptr_t>(address)) {}  // NOLINT(google-explicit-constructor)

    template <typename Enum>
    requires std::is_enum_v<Enum> IdleArgument(Enum value)
        : word_(static_cast<uintptr_t>(value)) {}  // NOLINT(google-explicit-constructor)

    template <typename T>
    [[nodiscard]] T* pointer() const {
        return reinterpret_cast<T*>(word_);
    }

    template <typename Enum>
    [[nodiscard]] Enum value() const {
        return static_cast<Enum>(word_);
    }

private:
    uintptr_t word_ = 0;
};

struct NcIdleTaskMsg {
    IdleCode code{};
    IdleArgument a{};
    IdleArgument b{};
    IdleArgument c{};
};
static_assert(sizeof(NcIdleTaskMsg) == 16);

inline constexpr size_t kIdleMessagesPerDrive = 10;

}  // namespace krx
