/*
 * Registers parts of a drive's cyclic records with the network driver, under names made of bus,
 * node and frame offset. nc_net_CECreate_NcMod takes the drive's channels through DriveVariables,
 * and every creation ends in create_named, which has the driver fill in a handle kept in the
 * drive's or channel's record. A handle other than zero marks a variable that exists, so the walk
 * can be repeated and then adds only what is lacking. The && chains stop at the first failure;
 * what was created before it stays and is passed over next time.
 */
#include "drive/core/network/channel_variables.h"

#include <algorithm>

#include "drive/core/network/hook_tasks.h"
#include "drive/core/network/powerlink_driver.h"

namespace krx {
namespace {

bool create_named(const nc_list& manager, err_rec& status, const DriverName& name, void* memory, uint8_t task_class,
                  uint32_t& handle) {
    // The driver writes the handle itself. On a failure the variable's name goes into the record
    // along with the driver's result, which tells one failed variable from another.
    const pl::Status result = manager.plk.plCECreate(name.c_str(), memory, static_cast<int8_t>(task_class), &handle);
    if (result == pl::kOk) return true;
    status =
        driver_failure(name.c_str(), "plCECreate Error (see info)", NcErrorNumber::PlkCreateVariableFailed, result);
    return false;
}

/// Creates the variables of one drive. Each function is false after a failure, which `status` then holds.
class DriveVariables {
public:
    DriveVariables(NcMod& drive, err_rec& status) : drive_(drive), manager_(*drive.manager), status_(status) {}

    /// The I/O-image task copies telegrams and status words by itself, and only needs to know from where.
    bool locate_in_image() {
        DriveIoImage& image = drive_.io_image;
        // The place is asked for once. From then on `placed` alone keeps the drive on the image
        // path in nc_net_CECreate_NcMod, whatever `enabled` says later.
        if (image.placed) return true;
        const DriverName station = station_name(drive_);
        if (const pl::Status result = manager_.plk.plGetNodeInfo(station.c_str(), &image.place); result != pl::kOk) {
            status_ = driver_failure(station.c_str(), "plGetNodeInfo Error (see info)",
                                     NcErrorNumber::PlkNodeInfoFailed, result);
            return false;
        }
        image.placed = true;
        return true;
    }

    bool create_parameter_channel(NcChannel& channel) {
        // Both telegrams go in the image's task class if the image is enabled, otherwise in the
        // manager's. The status word below is created by create_input, and so belongs to the
        // manager's class in either case.
        const uint8_t task_class = drive_.io_image.enabled ? drive_.io_image.task_class : manager_.cycle.task_class;
        CycParChannel& cyclic = channel.cyclic;
        return create(FrameAccess::Output, channel.mapping.out_telegram, mutable_bytes_of(cyclic.output.telegram),
                      task_class, channel.variables.out_telegram) &&
               create(FrameAccess::Input, channel.mapping.in_telegram, mutable_bytes_of(cyclic.input.telegram),
                      task_class, channel.variables.in_telegram) &&
               create_input(channel.mapping.in_status, mutable_bytes_of(cyclic.input.status),
                            channel.variables.in_status);
    }

    bool create_process_data(NcChannel& channel) {
        // One variable covers two monitor records, beginning at `axis`. This relies on the second
        // lying directly behind the first in CycInput; a change to that layout has to keep them
        // together.
        const MutableBytes monitors =
            mutable_bytes_of(channel.cyclic.input).subspan(offsetof(CycInput, axis), 2 * sizeof(CycMonitor));
        return nc_CECreate_CycUs(channel) && nc_CECreate_Drv2Drv(channel) &&
               create_input(channel.mapping.in_monitor, monitors, channel.variables.in_monitor);
    }

    bool nc_CECreate_NETTIME() {
        // There is one such variable for the whole drive, not one for each channel, so its handle
        // is in the drive's record.
        if (drive_.plk.net_time_handle != 0) return true;
        DriverName name;
        // The doubled percent sign yields a single one: bus 1 and node 5 give "%IDPL1.5.NETTIME".
        format_text(name.tail(), "%%IDPL%u.%u.NETTIME", drive_.bus, drive_.node);
        return create_named(manager_, status_, name, &drive_.live_sign.word, manager_.cycle.task_class,
                            drive_.plk.net_time_handle);
    }

    bool nc_CECreate_VGX(NcChannel& channel) {
        return create_safety(channel.safety.out, channel.variables.out_safety) &&
               create_safety(channel.safety.in, channel.variables.in_safety);
    }

private:
    /// As long as both the block and the memory allow.
    bool create(FrameAccess access, const PdoBlock& block, MutableBytes memory, uint8_t task_class, uint32_t& handle) {
        // The shorter of the two counts: 12 bytes of memory for a block of 8 give a variable of 8
        // bytes. A block of length 0 leaves no memory, for which nc_CECreate creates nothing and
        // still reports success, so blocks without a mapping need no test of their own.
        return nc_CECreate(manager_, status_, {drive_.bus, drive_.node, access, block.offset},
                           memory.first(std::min<size_t>(memory.size(), block.length)), task_class, handle);
    }

    bool create_input(const PdoBlock& block, MutableBytes memory, uint32_t& handle) {
        return create(FrameAccess::Input, block, memory, manager_.cycle.task_class, handle);
    }

    /// `own` is the channel's memory from its user data on.
    bool create_user_data(FrameAccess access, const PdoBlock& block, MutableBytes own, UserDataVariable& variable) {
        // User data that nobody asked for are no failure; the chain of creations goes on.
        if (!variable.requested) return true;
        // Memory named in the variable must really hold `length` bytes, as nothing here can check
        // it. The channel's own memory is cut to what there is. In both cases create() then cuts
        // to the length of the mapped block.
        const MutableBytes memory = variable.memory != nullptr
                                        ? MutableBytes(static_cast<uint8_t*>(variable.memory), variable.length)
                                        : own.first(std::min<size_t>(own.size(), variable.length));
        return create(access, block, memory, variable.task_class, variable.handle);
    }

    /// The PLCopen library has the user data exchanged with memory of its own, in the task class of its choice.
    bool prepare_plcopen_data(NcChannel& channel) {
        uint8_t task_class = 0;
        // The index comes from the address, so `channel` must be the element in the drive's own
        // array and not a copy of it.
        const auto index = static_cast<uint8_t>(&channel - drive_.channels.data());
        // This runs for channels without a PLCopen configuration too, so a bad or contradictory
        // task class fails the creation there as well.
        if (!init_mc_taskclass_function(drive_, status_, index, task_class)) return false;
        const auto request = [&](UserDataVariable& variable, MutableBytes memory) {
            // The request is replaced as a whole except for the handle. Losing that would have the
            // variable created a second time on the next walk. The length is kept in one byte,
            // which limits the library's buffers to 255 bytes.
            variable = {true, task_class, static_cast<uint8_t>(memory.size()), memory.data(), variable.handle};
        };
        if (channel.plcopen.configured) {
            request(channel.variables.out_user_data, channel.plcopen.output);
            request(channel.variables.in_user_data, channel.plcopen.input);
        }
        return true;
    }

    bool nc_CECreate_CycUs(NcChannel& channel) {
        // This comes first because it may redirect both user data variables to other memory and
        // another task class, which create_user_data then reads.
        if (!prepare_plcopen_data(channel)) return false;

        // Raw incoming user data may run on into the first drive-to-drive block, where that follows them. The
        // PLCopen library gets only the mapped user data: the block behind them is the drive-to-drive variable's.
        PdoBlock incoming = channel.mapping.in_user_data;
        const PdoBlock& next = channel.mapping.drive_to_drive.front();
        // `incoming` is a copy, so the mapping keeps its own lengths. For example, user data at
        // offset 40 with length 8 and a next block at 48 with length 8 become one block of 16 at
        // 40; with the next block at 50 there is a gap, and the length stays 8.
        if (!channel.plcopen.configured && incoming.length != 0 && next.offset == incoming.offset + incoming.length) {
            incoming.length += next.length;
        }

        // The memory offered for the input runs from `user_data` to the end of CycInput, which
        // leaves room for the lengthened block. The variable's own `length` still limits it.
        return create_user_data(FrameAccess::Output, channel.mapping.out_user_data, channel.cyclic.output.user_data,
                                channel.variables.out_user_data) &&
               create_user_data(FrameAccess::Input, incoming,
                                mutable_bytes_of(channel.cyclic.input).subspan(offsetof(CycInput, user_data)),
                                channel.variables.in_user_data);
    }

    /// One variable for all blocks that follow each other without a gap, as they usually do.
    bool nc_CECreate_Drv2Drv(NcChannel& channel) {
        constexpr size_t kBlockSize = sizeof(CycInput::drive_to_drive[0]);
        const auto& blocks = channel.mapping.drive_to_drive;
        for (size_t next = 0; next < blocks.size();) {
            const size_t first = next++;
            PdoBlock run = blocks[first];
            // A run may grow only while its blocks so far have the full size, since the records in
            // memory are kBlockSize apart and a shorter block would shift those after it. Were
            // kBlockSize 8, full blocks at 64, 72 and 90 would give one run of 16 bytes at 64 and
            // another of 8 at 90.
            while (next < blocks.size() && run.length == (next - first) * kBlockSize &&
                   blocks[next].offset == run.offset + run.length) {
                run.length += blocks[next++].length;
            }
            const MutableBytes memory = mutable_bytes_of(channel.cyclic.input.drive_to_drive)
                                            .subspan(first * kBlockSize, (next - first) * kBlockSize);
            // The handle of a run is kept in the entry of its first block, and the entries of the
            // blocks joined to it stay as they are. In the example that means entries 0 and 2. A
            // run of length 0 creates nothing.
            if (!create_input(run, memory, channel.variables.drive_to_drive[first])) return false;
        }
        return true;
    }

    template <size_t Capacity>
    bool create_safety(NcSafetyBlock<Capacity>& block, SafetyVariable& variable) {
        // The node and the access letter come from the variable and not from the drive, so a
        // safety block may lie in the frame of another node.
        const FramePlace place{drive_.bus, variable.node, static_cast<FrameAccess>(variable.access_letter),
                               variable.offset};
        // `length` must not exceed the block's capacity, as first() requires.
        const bool created = nc_CECreate(manager_, status_, place, MutableBytes(block.data).first(block.length),
                                         manager_.cycle.task_class, variable.handle);
        // Judged by the handle and not by `created`: an empty block is created "successfully"
        // without a variable, and must not count as valid. A variable from an earlier walk keeps
        // its block valid.
        block.valid = variable.handle != 0;
        return created;
    }

    // These are references only, so an object of this class must not outlive the drive or the
    // status it was made with.
    NcMod& drive_;
    const nc_list& manager_;
    err_rec& status_;
};

}  // namespace

bool nc_CECreate(const nc_list& manager, err_rec& status, const FramePlace& place, MutableBytes memory,
                 uint8_t task_class, uint32_t& handle) {
    if (handle != 0 || memory.empty()) return true;
    DriverName name;
    // Bus 1, node 5, offset 64 and 8 bytes of input give "%IBPL1.5.64:SINT[8]". The length is part
    // of the name, so it must be final by now.
    format_text(name.tail(), "%%%cBPL%u.%u.%u:SINT[%zu]", static_cast<char>(place.access), place.bus, place.node,
                place.offset, memory.size());
    return create_named(manager, status, name, memory.data(), task_class, handle);
}

bool nc_net_CECreate_NcMod(NcMod& drive, err_rec& status) {
    DriveVariables variables(drive, status);
    const DriveIoImage& image = drive.io_image;
    // With the image in use, its task copies telegrams and status words, and
    // create_parameter_channel is left out below. An image that is enabled in another task class,
    // and not yet placed, still gets variables.
    const bool through_image = image.placed || (image.enabled && image.task_class == DriveIoImage::kOwnTask);
    if (through_image && !variables.locate_in_image()) return false;

    for (NcChannel& channel : drive.channels) {
        if (!channel.enabled) continue;
        if (!through_image && !variables.create_parameter_channel(channel)) return false;
        // In the phases before this one the walk ends with success at the first enabled channel.
        // Further channels, process data, network time and safety blocks are left to a call in a
        // later phase.
        if (drive.phase.detailed < NetPhase::ChangingToSystem) return true;
        if (!variables.create_process_data(channel)) return false;
    }
    // Safety variables come last, after the process data of all enabled channels. all_of stops at
    // the first channel that fails.
    return variables.nc_CECreate_NETTIME() && std::ranges::all_of(drive.channels, [&](NcChannel& channel) {
               return !channel.enabled || variables.nc_CECreate_VGX(channel);
           });
}

}  // namespace krx
