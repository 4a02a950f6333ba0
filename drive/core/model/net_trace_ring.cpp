// The ring discipline of the network trace, in its short and its long form.
#include "drive/core/model/net_trace_ring.h"

#include <algorithm>
#include <mutex>

namespace krx {
namespace {

// Places head, ident entries, control block and records in one flat buffer and runs the records as
// a ring. The offset helpers serve both `buffer_size` and `lay_out`, so size and layout agree.
// `lay_out` has to come before any recording, because the recording members work through the
// pointers it sets. The ring's length alone decides whether the 16-bit or the 32-bit control
// members are used.
size_t control_offset(size_t entry_count) {
    return sizeof(NetTraceHead) + entry_count * sizeof(NetTraceIdentEntry);
}

// Two entries and 1000 records give 24 + 24 + 16 = 64; with 65536 records the control block takes
// 28 bytes and the ring starts at 76.
size_t ring_offset(size_t entry_count, uint32_t record_count) {
    const bool is_long = record_count >= net_trace_ctrl::kLongFrom;
    return control_offset(entry_count) + (is_long ? sizeof(net_trace_ctrl) : net_trace_ctrl::kShortSize);
}

}  // namespace

size_t net_trace::buffer_size(size_t entry_count, uint32_t record_count) {
    return ring_offset(entry_count, record_count) + record_count * sizeof(netdat);
}

void net_trace::lay_out(MutableBytes buffer, size_t entry_count, uint32_t record_count, uint16_t manager_version) {
    buffer_ = buffer;
    entries_ = {reinterpret_cast<NetTraceIdentEntry*>(buffer.data() + sizeof(NetTraceHead)), entry_count};
    control_ = reinterpret_cast<net_trace_ctrl*>(buffer.data() + control_offset(entry_count));
    records_ = {reinterpret_cast<netdat*>(buffer.data() + ring_offset(entry_count, record_count)), record_count};

    NetTraceHead head{};
    head.magic = NetTraceHead::kMagic;
    head.software_id = NcSoftwareId::Manager;
    head.manager_version = manager_version;
    if (is_long()) {
        head.long_control = control_;
        head.long_entry_count = entry_count;
        control_->long_record_count = record_count;
    } else {
        head.control = control_;
        head.entry_count = static_cast<uint16_t>(entry_count);
        control_->record_count = static_cast<uint16_t>(record_count);
    }
    store_le(buffer.data(), head);
    control_->format = net_trace_ctrl::kFormatBits;
    set_active(true);
}

uint32_t net_trace::write_index() const {
    const std::lock_guard lock(section);
    return is_long() ? control_->long_write_index : control_->write_index;
}

// Takes no lock itself: its callers hold `section`.
void net_trace::set_write_index(uint32_t index) {
    if (is_long()) {
        control_->long_write_index = index;
    } else {
        control_->write_index = static_cast<uint16_t>(index);
    }
}

bool net_trace::active() const {
    return std::atomic_ref(control_->active) != 0;
}

void net_trace::set_active(bool on) {
    const std::lock_guard lock(section);
    std::atomic_ref(control_->active) = on && !records_.empty() ? 1 : 0;
}

netdat* net_trace::append(const netdat& record, uint32_t (*clock)()) {
    const std::lock_guard lock(section);
    if (!active()) return nullptr;

    const uint32_t index = is_long() ? control_->long_write_index : control_->write_index;
    netdat& slot = records_[index];
    slot = record;
    slot.time = clock();
    last_time_ = slot.time;

    const bool at_end = index + 1 >= records_.size();
    if (at_end) wrapped_ = true;
    // With 100 records and a restart index of 10, slot 99 is followed by slot 10, so slots 0 to 9
    // keep the first records.
    set_write_index(at_end ? restart_index_.load() : index + 1);
    return &slot;
}

void net_trace::set_restart_index(uint32_t index) {
    const std::lock_guard lock(section);
    // The empty case is split off because `record_count() - 1` would wrap round to a huge value.
    // For 100 records, 500 becomes 99, and from then on a full ring rewrites only its last slot.
    restart_index_ = records_.empty() ? 0 : std::min(index, record_count() - 1);
    if (is_long()) {
        control_->long_restart_index = restart_index_;
    } else {
        control_->restart_index = static_cast<uint16_t>(restart_index_);
    }
}

void net_trace::clear(uint32_t now) {
    // Waits for an append in progress and makes later ones return null, so that the fill below can
    // do without the lock. Recording stays off afterwards until `set_active(true)`.
    set_active(false);
    // Outside the lock: cyclic tasks must not wait for a ring of any size to be zeroed.
    std::ranges::fill(records_, netdat{});

    const std::lock_guard lock(section);
    set_write_index(0);
    set_restart_index(0);
    wrapped_ = false;
    last_time_ = now;
}

}  // namespace krx
