#include "sim/peers/drive_driver.h"

#include <algorithm>

#include "sim/kernel/clock.h"
#include "sim/kernel/symbols.h"
#include "sim/services/module_store.h"

namespace sim {
namespace {

using namespace wire;

constexpr uint8_t kTraceDataModule = 31;
constexpr size_t kEntrySize = 48;  // Of the result's header, and of each name behind it.
constexpr size_t kMagicSize = 16;
constexpr size_t kBlockHeadSize = 60;
constexpr uint16_t kHeaderMarker = 0x8000;
constexpr uint16_t kParameterTraceFormat = 2;

int16_t lvtKrxDrv_action(int32_t action, void* data, int32_t size) {
    return call_fails(__func__) ? DriveDriver::kRefused : service<DriveDriver>().action(action, data, size);
}

template <typename Record>
Record& record_at(void* data, int32_t size) {
    if (data == nullptr || size != sizeof(Record)) trap("a drive driver action with the wrong record");
    return *static_cast<Record*>(data);
}

void append_text(Bytes& to, std::string text, size_t size) {
    text.resize(size - 1);
    to.insert(to.end(), text.c_str(), text.c_str() + size);
}

}  // namespace

void DriveDriver::install(Duration cycle) {
    service<ModuleStore>().install_library("LvtKrxDrv");
    service<Symbols>().publish<KrxDrvActionFunction>(KRXDRV_ACTION_SYMBOL, lvtKrxDrv_action);
    cycle_us_ = to_microseconds(cycle);
    timer_.start_every(cycle);
}

void DriveDriver::add_drive(const std::string& name, size_t axes) {
    Drive& drive = drives_.emplace_back();
    drive.name = name;
    drive.axes.resize(axes);
}

DriveChannel& DriveDriver::axis(const std::string& drive, size_t number) {
    const auto found = std::ranges::find(drives_, drive, &Drive::name);
    return drives_.at(found - drives_.begin()).axes.at(number - 1);
}

int16_t DriveDriver::action(int32_t action, void* data, int32_t size) {
    switch (action) {
        case KRXDRV_GET_HANDLE: return find_handle(record_at<KRXDRV_HANDLE_QUERY>(data, size));
        case KRXDRV_GET_VERSION:
            if (version) record_at<KRXDRV_VERSION>(data, size) = *version;
            return version ? 0 : kRefused;
        case KRXDRV_TRACE_START:
        case KRXDRV_TRACE_STOP:
        case KRXDRV_TRACE_TRIGGER:
        case KRXDRV_TRACE_ABORT: return control(action, record_at<KRXDRV_PAR_TRACE>(data, size));
        default: return kRefused;
    }
}

int16_t DriveDriver::find_handle(KRXDRV_HANDLE_QUERY& query) const {
    const auto drive = std::ranges::find(drives_, query.drive_name, &Drive::name);
    if (drive == drives_.end()) return kRefused;
    query.handle = drive - drives_.begin() + 1;
    return 0;
}

int16_t DriveDriver::control(int32_t action, KRXDRV_PAR_TRACE& trace) {
    trace_actions.push_back(action);
    if (trace_ != (action == KRXDRV_TRACE_START ? nullptr : &trace)) return kRefused;  // One trace at a time.
    switch (action) {
        case KRXDRV_TRACE_START: start(trace); break;
        case KRXDRV_TRACE_TRIGGER: triggered_ = true; break;
        case KRXDRV_TRACE_STOP: end_trace(can_abort() ? KRXDRV_TRACE_FINISHED : KRXDRV_TRACE_STOPPED); break;
        default:
            if (!can_abort()) return kRefused;
            end_trace(KRXDRV_TRACE_ABORTED);
    }
    return 0;
}

void DriveDriver::start(KRXDRV_PAR_TRACE& trace) {
    request = {trace.total_time,
               trace.sample_time,
               trace.trigger_offset,
               {trace.triggers, trace.triggers + trace.trigger_count},
               {trace.data_points, trace.data_points + trace.data_point_count},
               trace.module_name};
    trace_ = &trace;
    trace.status.state = KRXDRV_TRACE_RUNNING;
    trace.status.setup = KRXDRV_TRACE_SETTING_UP;
    setup_left_ = setup_cycles;
    triggered_ = request.triggers.empty();
    ending_.reset();
    set_up_recorders();
    set_up_watchers();
    if (ends_at_once) finish(*ends_at_once);
}

/// The trace ends with the first error.
void DriveDriver::fail(const TraceError& reason) {
    if (!ending_) error = reason;
    end_trace(KRXDRV_TRACE_ERROR);
}

template <typename T>
void DriveDriver::write(Unit& unit, uint16_t id, T value) {
    const wire::Request write{.id = id, .write = true, .data = pack(value)};
    const Answer answer = unit.trace.serve(write, unit.axis->blocks, *unit.axis, cycle_us_).value();
    if (answer.error != 0) fail({id, answer.error, answer.info});
}

std::optional<DriveDriver::Unit> DriveDriver::unit_for(const KRXDRV_PAR_TRACE_DATAPOINT& item) {
    if (item.drive == 0 || item.drive > drives_.size()) trap("not a drive's handle");
    Drive& drive = drives_[item.drive - 1];
    if (item.axis_index >= drive.axes.size()) {
        fail({item.par_id, error::kNoSuchChannel, item.axis_index});
        return std::nullopt;
    }
    return Unit{&drive.axes[item.axis_index], drive.name + "_Axis" + std::to_string(item.axis_index + 1)};
}

void DriveDriver::set_up_recorders() {
    recorders_.clear();
    for (const KRXDRV_PAR_TRACE_DATAPOINT& item : request.data_points) {
        const std::optional<Unit> wanted = unit_for(item);
        if (!wanted) continue;
        const auto known = std::ranges::find(recorders_, wanted->axis, &Unit::axis);
        Unit& unit = known != recorders_.end() ? *known : recorders_.emplace_back(*wanted);
        write(unit, par::kTraceIndex, unit.points++);
        write(unit, par::kTraceParameter, item.par_id);
    }
    for (Unit& unit : recorders_) {
        write(unit, par::kTraceDuration, request.total_time);
        write(unit, par::kTraceSampleTime, request.sample_time);
        write(unit, par::kTraceDelay, request.trigger_offset);
        write(unit, par::kTraceCommand, command::kStartOnNetworkTrigger);
    }
}

void DriveDriver::set_up_watchers() {
    watchers_.clear();
    for (const KRXDRV_PAR_TRACE_TRIGGER& item : request.triggers) {
        const std::optional<Unit> wanted = unit_for(item.parameter);
        if (!wanted) continue;
        Unit& unit = watchers_.emplace_back(*wanted);
        write(unit, par::kTraceTriggerParameter, item.parameter.par_id);
        write(unit, par::kTraceTriggerEvent, item.condition);
        write(unit, par::kTraceTriggerThreshold, item.threshold);
        write(unit, par::kTraceTriggerWindow, item.window);
        write(unit, par::kTraceCommand, command::kStart);
    }
}

void DriveDriver::run_cycle() {
    const CycleTime time{service<Clock>().microseconds(), cycle_us_};
    for (Drive& drive : drives_) {
        for (DriveChannel& axis : drive.axes) axis.advance(time, {}, nullptr);
    }
    if (trace_ == nullptr) return;
    if (ending_) {
        finish(*ending_);
    } else if (setup_left_ != 0) {
        --setup_left_;
    } else {
        run_trace(time.now_us);
    }
}

void DriveDriver::run_trace(uint32_t now_us) {
    const auto advance = [&](Unit& unit) {
        if (unit.trace.active()) unit.trace.advance(now_us, {.start = true, .trigger = triggered_}, *unit.axis);
    };
    for (Unit& watcher : watchers_) {
        advance(watcher);
        triggered_ = triggered_ || watcher.trace.event_seen();
    }
    std::ranges::for_each(recorders_, advance);
    trace_->status.setup = 0;
    trace_->status.triggered = triggered_ ? 1 : 0;
    if (std::ranges::none_of(recorders_, &DriveTrace::active, &Unit::trace)) finish(KRXDRV_TRACE_FINISHED);
}

void DriveDriver::finish(KrxDrvTraceState state) {
    KRXDRV_PAR_TRACE_STATUS& status = trace_->status;
    if (state == KRXDRV_TRACE_FINISHED) {
        const NcModuleDesign module{
            .name = request.module_name, .nc_type = kTraceDataModule, .data = result ? *result : recorded_section()};
        service<ModuleStore>().install(build_nc_module(module), kModuleMemoryRam);
    } else if (state == KRXDRV_TRACE_ERROR) {
        status.error_par_id = error.par_id;
        status.error_number = error.number;
        status.error_info = error.info;
    }
    status.setup = 0;
    status.state = state;
    trace_ = nullptr;
}

Bytes DriveDriver::recorded_section() const {
    const auto count = static_cast<uint16_t>(recorders_.size());
    Bytes section;
    append_text(section, "MTrcBinDat01", kMagicSize);
    append(section, kHeaderMarker, static_cast<uint16_t>(kEntrySize * (count + 1)), uint16_t{0}, kParameterTraceFormat,
           count);
    section.resize(kEntrySize);
    for (const Unit& unit : recorders_) append_text(section, unit.name, kEntrySize);
    for (const Unit& unit : recorders_) {
        Bytes block = unit.trace.block();
        if (block.empty()) block.resize(kBlockHeadSize);
        section.insert(section.end(), block.begin(), block.end());
    }
    return section;
}

}  // namespace sim
