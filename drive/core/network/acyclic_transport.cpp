#include "drive/core/network/acyclic_transport.h"

#include <algorithm>
#include <atomic>

#include "drive/core/model/ticks.h"
#include "drive/core/network/powerlink_driver.h"

namespace krx {
namespace {

// ---- Mailboxes: each side fills or empties a slot first, and hands it over with the flag ----

bool is_full(vdrive::Slot& slot) {
    return std::atomic_ref(slot.full).load(std::memory_order_acquire) != 0;
}

void set_full(vdrive::Slot& slot, bool full) {
    std::atomic_ref(slot.full).store(full ? 1 : 0, std::memory_order_release);
}

pl::Status HVL_AcycWrite(NcMod& drive, vdrive::Slot& slot, AcycTransfer& transfer) {
    if (is_full(slot)) return pl::kChannelBusy;

    // The library tells a new request from the last one by its counter alone.
    AcycTelegram& telegram = transfer.request;
    if (telegram.counter == slot.telegram[offsetof(AcycTelegram, counter)]) drive.acyclic.counter = ++telegram.counter;

    std::ranges::copy(bytes_of(telegram).first(transfer.length), slot.telegram.begin());
    slot.length = transfer.length;
    set_full(slot, true);
    return pl::kOk;
}

pl::Status HVL_AcycRead(vdrive::Slot& slot, MutableBytes buffer, uint32_t& received) {
    if (!is_full(slot)) return pl::kNothingReceived;
    received = std::min<size_t>({slot.length, slot.telegram.size(), buffer.size()});
    std::copy_n(slot.telegram.begin(), received, buffer.begin());
    set_full(slot, false);
    return pl::kOk;
}

vdrive::Mailbox* mailbox_of(const NcMod& drive, uint8_t channel) {
    return channel < kChannelsPerDrive ? drive.acyclic.mailboxes[channel] : nullptr;
}

// ---- Opening the driver's channels ----

struct ChannelSet {
    uint32_t own_mode;
    uint32_t broadcast_mode;
    uint8_t error_node;
};

ChannelSet channel_set_of(const NcMod& drive) {
    if (configuration_of(drive).mode == 1) return {pl::kModeSendReceive, pl::kModeSend, pl::kBroadcastNode};
    return {pl::kModeSendReceiveInvite, pl::kModeSendPaced, pl::kErrorSinkNode};
}

DriverName channel_name(const NcMod& drive, uint8_t node, uint8_t service) {
    DriverName name;
    format_text(name.tail(), "PL%u/%u/%u", drive.bus, node, service);
    return name;
}

err_rec open_channel(const NcMod& drive, const DriverName& name, uint32_t mode, uint32_t& handle) {
    const pl::Status result = drive.manager->plk.plAcycOpen(name.c_str(), mode, &handle);
    if (result == pl::kOk) return {};
    handle = 0;
    return driver_failure(name.c_str(), "plAcycOpen Error (see info)", NcErrorNumber::PlkAcycOpenFailed, result);
}

void open_shared_channels(NcMod& drive, SharedChannels& shared) {
    const ChannelSet set = channel_set_of(drive);
    shared.tried = true;

    const DriverName broadcast = channel_name(drive, pl::kBroadcastNode, pl::kParameterService);
    if (drive.manager->plk.plAcycOpen(broadcast.c_str(), set.broadcast_mode, &shared.broadcast_handle) != pl::kOk) {
        shared.broadcast_handle = 0;
        log_missing_driver_feature("AcycBroadcast", "Powerlink Library Info:", drive.bus);
        return;
    }
    const DriverName errors = channel_name(drive, set.error_node, pl::kErrorService);
    shared.error = open_channel(drive, errors, pl::kModeSend, shared.error_handle);
}

void open_channels(NcMod& drive) {
    AcycChannel& acyclic = drive.acyclic;
    const DriverName own = channel_name(drive, drive.node, pl::kParameterService);
    drive.init_error = open_channel(drive, own, channel_set_of(drive).own_mode, acyclic.own_handle);
    if (drive.init_error.failed()) return;

    SharedChannels& shared = drive.plk.interface->channels;
    if (!shared.tried) open_shared_channels(drive, shared);
    acyclic.error_handle = shared.error_handle;
    drive.init_error = shared.error;
}

}  // namespace

pl::Status send_telegram(NcMod& drive, AcycTransfer& transfer) {
    if (drive.is_virtual()) {
        vdrive::Mailbox* mailbox = mailbox_of(drive, transfer.request.channel());
        return mailbox != nullptr ? HVL_AcycWrite(drive, mailbox->request, transfer) : pl::kBadHandle;
    }
    uint32_t written = 0;
    return drive.manager->plk.plAcycWrite(drive.acyclic.own_handle, &transfer.request, transfer.length, &written);
}

pl::Status receive_telegram(NcMod& drive, uint8_t channel, MutableBytes buffer, uint32_t& received) {
    if (drive.is_virtual()) {
        vdrive::Mailbox* mailbox = mailbox_of(drive, channel);
        return mailbox != nullptr ? HVL_AcycRead(mailbox->response, buffer, received) : pl::kBadHandle;
    }
    const pl::Status result =
        drive.manager->plk.plAcycRead(drive.acyclic.own_handle, buffer.data(), buffer.size(), &received);
    received = std::min<size_t>(received, buffer.size());
    return result;
}

uint32_t acyclic_clock(const NcMod& drive) {
    return drive.is_virtual() ? drive.manager->cycle.counter.load() : nc_ticks();
}

uint32_t acyclic_timeout_usec(const NcMod& drive) {
    return drive.acyclic.timeout * (drive.is_virtual() ? drive.timing.cycle : uint32_t{RPS_TICK_USEC});
}

void nc_net_AcycOpenAllNcMod(nc_list& manager) {
    for (NcMod& drive : manager.drives) {
        if (!drive.is_virtual() && !drive.init_error.failed() && drive.acyclic.own_handle == 0) open_channels(drive);
    }
}

}  // namespace krx
