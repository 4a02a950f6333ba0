/*
 * Moves parameter telegrams between the process image and the drives' records in a task that the
 * I/O scheduler's callbacks pace. The start callback wakes the task, which copies the inputs, runs
 * the pipelines, waits for the release of the outputs, copies the telegrams out and sets `ready`,
 * which another callback reports to the scheduler. Choosing the mode has to come first, because it
 * binds the system functions that everything else calls. Installation then creates this task or
 * hook tasks for the classes in the manager's mask, and deletion ends the subscription before the
 * task.
 */
#include "drive/core/network/io_image_task.h"

#include <algorithm>

#include "drive/core/config/task_control.h"
#include "drive/core/network/cam_control.h"
#include "drive/core/network/hook_tasks.h"
#include "drive/core/network/list_pipeline.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

constexpr const char* kConsumerName = "Krx10SiosImg";
constexpr uint32_t kPriorityAboveClass = 4;
constexpr uint8_t kUsualSpacing = 2;

nc_list& manager_of(void* argument) {
    return *static_cast<nc_list*>(argument);
}

// ---- In the I/O scheduler's context ----

int32_t NcNetCyc_SIOS_StartCB(void* argument, const SiosCycle* cycle) {
    nc_list& manager = manager_of(argument);
    // Comes before the semaphore is released, because the task reads the consumer's images as soon
    // as it runs.
    manager.yt.imgConsumerAct(manager.io_image.consumer, cycle);
    // Cleared before the task is let go, so that the `true` which the task sets for this cycle
    // cannot be overwritten here.
    manager.io_image.ready = false;
    RtkReleaseSemaphore(manager.io_image.start_semaphore);
    return 1;
}

int32_t NcNetCyc_SIOS_ReadyCB(void* argument) {
    return manager_of(argument).io_image.ready;
}

int32_t NcNetCyc_SIOS_RelOutCB(void* argument) {
    return RtkReleaseSemaphore(manager_of(argument).io_image.output_semaphore) == RTK_OK;
}

// ---- In the task: cyclic code ----

/// What lies of a block inside the frame, up to `most` bytes; empty if the block does not.
template <typename Byte>
std::span<Byte> block_in(std::span<Byte> frame, const PdoBlock& block, size_t most) {
    return slice(frame, block.offset, std::min<size_t>(block.length, most)).value_or(std::span<Byte>{});
}

// The block is cut to the size of `memory`, so a longer mapping cannot write past the record. A
// shorter one leaves the rest of the record as it was.
void copy_in(Bytes frame, const PdoBlock& block, MutableBytes memory) {
    std::ranges::copy(block_in(frame, block, memory.size()), memory.begin());
}

// Empty if the drive's image number is out of range or its place does not fit into the image.
// Nothing is copied then, and the records keep their last values.
Bytes input_frame(const ImgConsumer& consumer, const pl::NodeInfo& place) {
    if (place.input_image >= consumer.image_count) return {};
    const SiosImage& image = consumer.images[place.input_image];
    return slice(Bytes(image.data, image.size), place.input_offset, place.input_size).value_or(Bytes{});
}

// Only the telegram and the status take this way; the other input blocks of the mapping are not
// touched here. Drives without a place in the image are passed over.
void NcNetCyc_SIOS_CopyInput(const nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (!drive.io_image.placed) continue;
        const Bytes frame = input_frame(*manager.io_image.consumer, drive.io_image.place);
        for (NcChannel& channel : drive.channels) {
            if (!channel.enabled) continue;
            copy_in(frame, channel.mapping.in_telegram, mutable_bytes_of(channel.cyclic.input.telegram));
            copy_in(frame, channel.mapping.in_status, mutable_bytes_of(channel.cyclic.input.status));
        }
    }
}

// Writes just the telegram block into the frame, so the user data next to it stays unchanged.
void NcNetCyc_SIOS_CopyOutput(const nc_list& manager) {
    for (const NcMod& drive : manager.drives) {
        if (!drive.io_image.placed) continue;
        const MutableBytes frame(drive.io_image.place.output, drive.io_image.place.output_size);
        for (const NcChannel& channel : drive.channels) {
            if (!channel.enabled) continue;
            const Bytes telegram = bytes_of(channel.cyclic.output.telegram);
            const MutableBytes block = block_in(frame, channel.mapping.out_telegram, telegram.size());
            // The count is the block's size, which is at most the telegram's; for an empty block
            // nothing is written.
            std::copy_n(telegram.begin(), block.size(), block.begin());
        }
    }
}

// The loop has no exit, so the task ends only by being deleted.
void NcNetCyc_SIOS_Task(void* argument) {
    nc_list& manager = manager_of(argument);
    ManagerIoImage& image = manager.io_image;
    for (;;) {
        // The semaphore counts to one, so starts that arrive while the task is still busy merge
        // into a single further pass.
        RtkAcquireSemaphore(image.start_semaphore, RTK_WAIT_FOREVER);
        // The inputs come before the pipelines, so that an answer of this cycle is judged at once
        // and the next record can go out with the same cycle's outputs.
        NcNetCyc_SIOS_CopyInput(manager);
        NcNetCyc_Global_Funct(manager, DriveIoImage::kOwnTask);

        // The frames may be written only after the scheduler has released the outputs. The
        // pipelines have already run by then, so the wait does not hold them up.
        RtkAcquireSemaphore(image.output_semaphore, RTK_WAIT_FOREVER);
        manager.yt.siosTakeDataTypeMutex();
        NcNetCyc_SIOS_CopyOutput(manager);
        manager.yt.siosReleaseDataTypeMutex();
        // Set only after the copy is complete, for the ready callback passes it on. The cam
        // transfer follows, so that it does not delay the outputs.
        image.ready = true;
        if (manager.cams.has_task()) transfer_cam_parallel_control(manager);
    }
}

// ---- Setting up ----

bool NcNetCyc_SIOS_GetYtFunct(YtFunct& yt) {
    // The chain stops at the first function that is not found, and one missing function makes the
    // whole mode unavailable. Binding is silent because the caller treats that as a mode it cannot
    // offer.
    const auto bind = [](const char* name, auto& slot) { return get_p_yt_function(name, slot, BindLevel::Silent); };
    return bind("_siosGetTickUsec", yt.siosGetTickUsec) && bind("_siosTakeDataTypeMutex", yt.siosTakeDataTypeMutex) &&
           bind("_siosReleaseDataTypeMutex", yt.siosReleaseDataTypeMutex) &&
           bind("_siosCheckCycleTimeOn", yt.siosCheckCycleTimeOn) &&
           bind("_siosActivateNotification", yt.siosActivateNotification) &&
           bind("_siosSubscribeNotification", yt.siosSubscribeNotification) &&
           bind("_siosUnsubscribeNotification", yt.siosUnsubscribeNotification) &&
           bind("_imgConsumerAlloc", yt.imgConsumerAlloc) && bind("_imgConsumerAct", yt.imgConsumerAct) &&
           bind("_TcNo2Name", yt.TcNo2Name) && bind("_TcGetHandle", yt.TcGetHandle) &&
           bind("_TcInfoGetCyclicPriority", yt.TcInfoGetCyclicPriority);
}

bool succeeded(int32_t result, const char* failure) {
    if (result != 0) log_error(result, "%s", failure);
    return result == 0;
}

void log_install_error(const nc_list& manager) {
    log_error(0, "%s: Install error", manager.io_image.task.name.data());
}

bool scheduler_ticks(const nc_list& manager) {
    if (manager.yt.siosGetTickUsec() != 0) return true;
    log_error(0, "SiosGetTickUsec returned 0");
    return false;
}

// Starts at zero with a maximum of one, so the first acquire blocks until a callback releases it.
bool create_semaphore(const char* name, RtkIdent& semaphore) {
    const RtkStatus result = RtkCreateSemaphoreEx(name, 0, 1, &semaphore);
    if (result != RTK_OK) log_error(result, "Create %s", name);
    return result == RTK_OK;
}

bool subscribe(nc_list& manager) {
    ManagerIoImage& image = manager.io_image;
    image.consumer = manager.yt.imgConsumerAlloc(kConsumerName);
    if (image.consumer == nullptr) {
        log_error(0, "ImgConsumerAlloc returned NULL");
        return false;
    }
    const SiosCallbacks callbacks{NcNetCyc_SIOS_StartCB, NcNetCyc_SIOS_ReadyCB, NcNetCyc_SIOS_RelOutCB, &manager};
    return succeeded(manager.yt.siosSubscribeNotification(kConsumerName, SIOS_NOTIFY_INPUTS_AND_OUTPUTS, &callbacks,
                                                          &image.subscription),
                     "SiosSubscribeNotification error");
}

// The order matters: the callbacks use the semaphores, and the task reads the consumer that the
// subscription step allocates. Notifications are activated last, when everything they reach
// exists. A failure returns at once, and a subscription made by then stays until
// `delete_io_image_task`.
bool NcNetCyc_SIOS_TaskInstall(nc_list& manager) {
    ManagerIoImage& image = manager.io_image;
    if (!create_semaphore("Krx10SiosStartSema", image.start_semaphore) ||
        !create_semaphore("Krx10SiosOutRelSema", image.output_semaphore) || !subscribe(manager)) {
        return false;
    }
    const std::optional<uint32_t> priority = cyclic_priority_of(manager.yt, TC_FIRST);
    // The task's priority is counted from that of the first class; a class priority of 230 would
    // give 234.
    if (!priority || !nc_task_create(image.task, *priority + kPriorityAboveClass, NcNetCyc_SIOS_Task, &manager)) {
        return false;
    }
    // No cycle is under way yet, so the ready callback must not report unfinished work before the
    // first start.
    image.ready = true;
    image.running =
        succeeded(manager.yt.siosActivateNotification(image.subscription), "SiosActivateNotification error") &&
        scheduler_ticks(manager);
    return image.running;
}

err_rec install_task_for(nc_list& manager, uint8_t task_class) {
    err_rec status;
    if (task_class != DriveIoImage::kOwnTask) {
        // The returned flag can be dropped, since a failure is passed on in `status`.
        static_cast<void>(install_mc_taskclass_function(manager, status, task_class));
    } else if (NcNetCyc_SIOS_TaskInstall(manager)) {
        log_info(0, "%s: Install OK", manager.io_image.task.name.data());
    } else {
        log_install_error(manager);
        status.number = NcErrorNumber::CyclicTaskCreateFailed;
    }
    return status;
}

}  // namespace

bool choose_io_image_mode(nc_list& manager) {
    ManagerIoImage& image = manager.io_image;
    // The conditions are checked from left to right, so the scheduler functions are looked up only
    // if the mode is not forbidden and the driver can tell a node's place in the image.
    image.available = !manager.flags.has(ManagerFlags::kIoImageForbidden) && manager.plk.plGetNodeInfo != nullptr &&
                      NcNetCyc_SIOS_GetYtFunct(manager.yt);
    // Both uses depend on `available`, so a request has no effect on a system that lacks the
    // functions.
    image.for_lists =
        image.available && (manager.flags.has(ManagerFlags::kIoImageRequested) || manager.plcopen_present);
    image.for_cams = image.available && manager.config.parallel_cam_transfer != 0;
    // An option of 0 means that none was given, and the usual spacing of 2 applies.
    image.spacing = manager.flags.io_image_option() != 0 ? manager.flags.io_image_option() : kUsualSpacing;

    if (!image.requested() || scheduler_ticks(manager)) return true;
    log_install_error(manager);
    return false;
}

void install_io_image_tasks(nc_list& manager) {
    for (uint8_t task_class = DriveIoImage::kOwnTask; task_class <= TC_LAST; ++task_class) {
        // The shift binds tighter than the `&`, so this tests the bit of the class. The loop
        // begins at `kOwnTask`, which has its bit in the same mask.
        if ((manager.io_image.task_classes & 1U << task_class) == 0) continue;
        const err_rec error = install_task_for(manager, task_class);
        if (!error.failed()) continue;

        for (NcMod& drive : manager.drives) {
            // Only the drives that were to use this task lose the channel; those of other classes
            // carry on.
            if (!drive.io_image.enabled || drive.io_image.task_class != task_class) continue;
            drive.io_image.enabled = false;
            // An earlier init error is kept, as it came first.
            if (!drive.init_error.failed()) drive.init_error = error;
        }
    }
}

void delete_io_image_task(nc_list& manager) {
    ManagerIoImage& image = manager.io_image;
    // The subscription ends before the task is deleted, so that no callback serves a task that is
    // gone. The zero marks it as ended, and a second call does not unsubscribe again.
    if (image.subscription != 0) manager.yt.siosUnsubscribeNotification(image.subscription);
    image.subscription = 0;
    image.running = false;
    nc_task_delete(manager.yt, image.task);
}

}  // namespace krx
