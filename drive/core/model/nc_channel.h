// One of a drive's three channels: an axis, a virtual axis and a drive module that share a parameter channel.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "drive/core/model/boot_records.h"
#include "drive/core/model/channels.h"
#include "drive/core/model/nc_obj.h"
#include "drive/core/model/parameter_list.h"
#include "drive/core/model/plk_network.h"
#include "drive/core/model/record_list.h"
#include "drive/core/model/task_class_hooks.h"
#include "drive/core/model/virtual_library.h"
#include "drive/include/drive_info.h"

namespace krx {

/// A bit for the axis and one for the virtual axis.
class ObjectBits {
public:
    bool has(const NcObj& object) const { return (bits_ & object.channel_bit()) != 0; }
    void set(const NcObj& object) { bits_ |= object.channel_bit(); }
    void clear(const NcObj& object) { bits_ &= static_cast<uint8_t>(~object.channel_bit()); }

private:
    uint8_t bits_ = 0;
};

/// Keeps the drive's status from overwriting a movement's identification until the drive has the command.
/// `move_busy` falls with `move_end`, once neither a start nor a stop is under way. Under "Krx10GlVarCritS".
struct MotionBits {
    ObjectBits move_busy;
    ObjectBits move_end;
    ObjectBits stop;
    ObjectBits move_start;
    ObjectBits setup_stop;
    ObjectBits setup_start;
};

/// The commands of the channel's axis and virtual axis, which take turns. Under "Krx10GlVarCritS".
struct CommandQueue {
    uint16_t pending = 0;
    uint16_t hprio_pending = 0;
    bool running = false;      ///< A command is under way; no high-priority command starts before its end.
    bool in_step = false;      ///< It holds the parameter channel. A list clears this to let a halt pass.
    NcObj* current = nullptr;  ///< Whose command is next or running; null means the axis.
    NcObj* hprio_current = nullptr;
};

/// The channel's status word, as the NC application task last took it from the frame.
struct StatusWatch {
    static constexpr uint32_t kNothingTraced = 0xFFFF'FFFF;

    DriveStatus current{};
    uint32_t previous = kNothingTraced;  ///< As last traced. The idle task's while it starts the drive.
    /// As the axis's status bytes last showed it; the NC application task's. Kept apart from `previous`, which the
    /// start-up's waits take first, so that inputs that were active before the drive ran are shown too.
    std::optional<uint32_t> shown;
};

/// The value that the service interface is transferring.
struct ServiceTransfer {
    uint16_t length = 0;
    uint32_t done = 0;                     ///< Bytes of a long value that the segments so far have carried.
    bool acyclic = false;                  ///< The channel that the outstanding request took.
    std::array<uint8_t, 32> text_value{};  ///< A long value that the application gives or gets as text.
};

/// The segment that the upload of a single-drive trace has last fetched. The idle task's.
struct TraceSegment {
    std::array<uint8_t, kSegmentSize> data{};
    Bytes rest;  ///< What no buffer of the application has had room for yet.

    void keep(Bytes segment) { rest = {data.begin(), std::ranges::copy(segment, data.begin()).out}; }

    /// Gives the number of bytes moved.
    size_t take(MutableBytes room) {
        const size_t count = std::min(rest.size(), room.size());
        std::copy_n(rest.begin(), count, room.begin());
        rest = rest.subspan(count);
        return count;
    }
};

/// A write list on its way through the I/O image. `stage` says whose the rest is: the pipeline's task ends `Running`,
/// and the list's command all others.
struct ListPipeline {
    enum class Stage : uint8_t { Idle, Running, Yielded, Done, Failed };

    std::atomic<Stage> stage{Stage::Idle};
    NcObj* object = nullptr;

    // Indices into the list.
    uint32_t answered = 0;
    uint32_t sent = 0;
    uint32_t end = 0;

    bool failed = false;  ///< Nothing more is sent.
    bool answered_once = false;
    uint8_t expected_counter = 0;
    uint8_t seen_counter = 0;
    uint32_t countdown = 0;  ///< Cycles until the next request.
    uint32_t silent_cycles = 0;

    uint32_t in_flight() const { return sent - answered; }
};

struct NcChannel {
    bool enabled = true;                      ///< Cleared by the start-up for a channel that the drive lacks.
    bool deployed = false;                    ///< A deployment record names one of its objects.
    bool virtual_axis = false;                ///< The project has its virtual axis: deployed, or given init parameters.
    std::optional<uint32_t> parameter_table;  ///< Where its first entry lies in the manager's `parameter_tables`.
    Simulation simulation;
    CycParChannel cyclic;
    PlcOpenCyclicData plcopen;
    PdoMapping mapping;
    ChannelVariables variables;
    StatusWatch status_watch;
    NcSafetyRecord safety{};
    CommandQueue queue;
    MotionBits motion;
    err_rec status;  ///< Of the running command.
    ParInitTransfer par_init;
    ParameterList list;
    ListPipeline pipeline;
    RecordList records;
    ServiceTransfer service;
    TraceSegment trace_segment;
    uint8_t cyclic_send_stopped = 0;  ///< A bit for each of the eight cyclic senders that the drive has stopped.
};

}  // namespace krx
