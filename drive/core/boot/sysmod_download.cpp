// The course of a download.
#include "drive/core/boot/sysmod_download.h"

#include <algorithm>
#include <array>
#include <utility>

#include "drive/core/boot/boot_state.h"
#include "drive/core/boot/identification.h"
#include "drive/core/boot/sysmod_broadcast.h"
#include "drive/core/boot/sysmod_image.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_phase.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/network/block_transfer.h"
#include "drive/core/support/error_log.h"

namespace krx {
namespace {

constexpr uint32_t kBurnTimeout = 90 * kTicksPerSecond;
constexpr uint32_t kPollBurnStatus = 50;
constexpr uint8_t kBurnStatusFailed = 1U << 7;

struct KindTraits {
    const char* module_name;
    const char* title;
    NetPhase phase;
    NetPhase phase_of_others;
    NcErrorNumber unreadable;
};

constexpr KindTraits kBootLoaderTraits{"krx10bsl", "NCBSL", NetPhase::BootLoaderDownload,
                                       NetPhase::BootLoaderDownloadToOthers, NcErrorNumber::BootLoaderModuleUnreadable};
constexpr KindTraits kSystemTraits{"krx10sys", "NCSYS", NetPhase::SystemDownload, NetPhase::SystemDownloadToOthers,
                                   NcErrorNumber::SystemModuleUnreadable};

const KindTraits& traits_of(SysModKind kind) {
    return kind == SysModKind::BootLoader ? kBootLoaderTraits : kSystemTraits;
}

/// Takes the drive out of the download.
void deselect(NcMod& drive, NcErrorNumber number, uint32_t info = 0) {
    drive.boot.download.error = {.number = number, .info = info};
    drive.boot.download.selected = nullptr;
}

AcycAccess access_to(NcMod& drive) {
    return {drive, drive.boot.download.cause};
}

/// A boot loader with an even version is a released one, which an older one must not replace.
bool is_newer_release(const SysModIdentity& carried, const NcSysModDescriptor& module) {
    return module.par_id == DrvParId::BootLoaderModule && carried.version % 2 == 0 &&
           carried.version > module.identity.version;
}

void log_downgrade_refused(const NcMod& drive) {
    log_warning(drive.node, "KORVEX NodeNr (see Bin.Data)");
    log_warning(drive.node, "NCBSL version is too low");
    log_warning(drive.node, "Transfer will not be executed");
}

void report_missing_system(nc_list& manager) {
    write_global_info_net_trace(manager.first_drive(), TraceScope::Global, net_trace_code(DrvParId::AxisError),
                                static_cast<uint16_t>(NcErrorNumber::SystemModuleMissing));
    if (!std::exchange(manager.startup.missing_system_logged, true)) {
        log_warning(0, "'%s' does not exist on the target system", kSystemTraits.module_name);
    }
}

class Download {
public:
    Download(const DriveGroup& group, SysModKind kind, SysModImage& image)
        : group_(group), manager_(group.manager()), kind_(kind), traits_(traits_of(kind)), image_(image) {}

    void run() {
        module_error_ = image_.init_ncsysmod();
        if (!image_.modules().empty()) transfer_ncsysmod_execute();
        transfer_ncsysmod_error_handling();
    }

private:
    using Module = NcSysModDescriptor;

    [[nodiscard]] bool in_scope(const NcMod& drive) const {
        return group_.includes(drive) && (group_.single() || drive.phase.detailed != NetPhase::Stopped);
    }

    /// The drives that are getting `module`; without one, those that are getting any.
    [[nodiscard]] static bool gets(const NcMod& drive, const Module* module) {
        const Module* selected = drive.boot.download.selected;
        return selected != nullptr && (module == nullptr || selected == module);
    }

    [[nodiscard]] bool any_selected(const Module* module = nullptr) const {
        return std::ranges::any_of(group_.drives(), [=](const NcMod& drive) { return gets(drive, module); });
    }

    template <typename Step>
    void each_selected(const Module* module, Step step) const {
        for (NcMod& drive : group_.drives()) {
            if (gets(drive, module)) step(drive);
        }
    }

    /// Drops the drives for which `step` answers false.
    template <typename Step>
    void require(const Module* module, NcErrorNumber failure, Step step) const {
        each_selected(module, [&](NcMod& drive) {
            if (!step(drive)) deselect(drive, failure);
        });
    }

    void transfer_ncsysmod_execute();
    void transfer_ncsysmod_init();
    void write_ncsysmod_krx_info_net_trace(const Module& module);
    [[nodiscard]] const Module* module_for(const NcMod& drive) const;
    void transfer_ncsysmod_krx_init(const Module& module);
    void prepare(NcMod& drive) const;
    void transfer_ncsysmod_sw_reset(bool only_if_different, NcErrorNumber failure);
    void transfer_ncsysmod_set_net_phase();
    void transfer_ncsysmod_krx(const Module& module);
    void send_segments(const Module& module);
    void send_to_each(const Module& module, const AcycRequest& segment);
    void transfer_ncsysmod_wait_burn_complete();
    void transfer_ncsysmod_test_sw_reset_config();
    void transfer_ncsysmod_krx_test(const Module& module);
    void transfer_ncsysmod_error_handling();

    DriveGroup group_;
    nc_list& manager_;
    SysModKind kind_;
    const KindTraits& traits_;
    SysModImage& image_;
    err_rec module_error_;
};

void Download::transfer_ncsysmod_execute() {
    transfer_ncsysmod_init();
    for (const Module& module : image_.modules()) {
        write_ncsysmod_krx_info_net_trace(module);
        transfer_ncsysmod_krx_init(module);
    }
    transfer_ncsysmod_sw_reset(true, NcErrorNumber::DownloadResetBeforeFailed);
    transfer_ncsysmod_set_net_phase();
    for (const Module& module : image_.modules()) transfer_ncsysmod_krx(module);
    transfer_ncsysmod_wait_burn_complete();
    transfer_ncsysmod_test_sw_reset_config();
    transfer_ncsysmod_sw_reset(false, NcErrorNumber::DownloadResetAfterFailed);
    for (const Module& module : image_.modules()) transfer_ncsysmod_krx_test(module);
}

void Download::transfer_ncsysmod_init() {
    if (kind_ != SysModKind::System) return;
    for (NcMod& drive : group_.drives()) {
        if (in_scope(drive)) drive.boot.firmware.system_available = module_for(drive) != nullptr;
    }
}

void Download::write_ncsysmod_krx_info_net_trace(const Module& module) {
    if (group_.single() && !ncmod_compatibel_to_ncsysmod_krx(group_.drives().front(), module)) return;
    NcMod& tracer = manager_.first_drive();
    constexpr TraceScope kScope = TraceScope::Global;
    const SysModIdentity& identity = module.identity;
    write_info_net_trace_pardat4B(tracer, kScope, 0, 0, net_trace_code(module.par_id), identity.length);
    write_global_info_net_trace(tracer, kScope, net_trace_code(DrvParId::ModuleVersion), identity.version);
    write_info_net_trace_pardat6B(tracer, kScope, 0, 0, net_trace_code(DrvParId::ModuleDateTime), identity.date);
    write_info_net_trace_pardat1B(tracer, kScope, 0, 0, NetTraceCode::ModuleHardwareType, module.type_code);
    write_info_net_trace_pardat1B(tracer, kScope, 0, 0, NetTraceCode::ModuleHardwareRevision, module.revision_code);
}

/// The last one that fits. Only that one is compared, or two that fit would replace each other at every start.
const NcSysModDescriptor* Download::module_for(const NcMod& drive) const {
    const Module* found = nullptr;
    for (const Module& module : image_.modules()) {
        if (ncmod_compatibel_to_ncsysmod_krx(drive, module)) found = &module;
    }
    return found;
}

void Download::transfer_ncsysmod_krx_init(const Module& module) {
    for (NcMod& drive : group_.drives()) {
        if (!in_scope(drive) || module_for(drive) != &module) continue;
        const SysModIdentity& carried = drive.boot.firmware.of(kind_).identity;
        if (carried == module.identity) continue;
        if (is_newer_release(carried, module)) {
            log_downgrade_refused(drive);
            continue;
        }
        drive.boot.download.needed = true;
        drive.boot.download.selected = &module;
        prepare(drive);
    }
}

void Download::prepare(NcMod& drive) const {
    const DrvSysMod& carried = drive.boot.firmware.of(kind_);
    if (carried.state == DrvSysMod::State::Unread) {
        drive.boot.download.cause = carried.error;
        return deselect(drive, NcErrorNumber::DownloadModuleDataUnread);
    }
    if (!abort_drv_block_access(drive, drive.boot.download.cause)) {
        return deselect(drive, NcErrorNumber::DownloadAbortAccessFailed);
    }
    const auto state = access_to(drive).read<BootState>(DrvParId::BootState);
    if (!state) return deselect(drive, NcErrorNumber::DownloadBootStateUnread);
    drive.boot.state = *state;
}

void Download::transfer_ncsysmod_sw_reset(bool only_if_different, NcErrorNumber failure) {
    if (!any_selected()) return;
    const BootStateChange reset{BootState::BootLoader, true, only_if_different};
    if (group_.single()) {
        static_cast<void>(ChangeBootState(group_.drives().front(), reset));
    } else if (ChangeBootStateAllNcMod(manager_, reset)) {
        read_boot_states_after_reset(manager_);
    }
    require(nullptr, failure, [](NcMod& drive) {
        drive.boot.download.cause = drive.boot.error;
        return !drive.boot.error.failed();
    });
}

void Download::transfer_ncsysmod_set_net_phase() {
    if (!any_selected()) return;
    for (NcMod& drive : group_.drives()) {
        if (in_scope(drive)) set_net_phase(drive, drive.boot.download.needed ? traits_.phase : traits_.phase_of_others);
    }
}

void Download::transfer_ncsysmod_krx(const Module& module) {
    each_selected(&module, [](NcMod& drive) {
        const BootState state = drive.boot.state;
        if (state == BootState::BootLoader) return;
        deselect(drive, NcErrorNumber::DownloadWrongBootState, static_cast<uint16_t>(state));
    });
    require(&module, NcErrorNumber::DownloadOpenFailed,
            [&](NcMod& drive) { return access_to(drive).write(module.par_id, module.identity.length); });
    if (!any_selected(&module)) return;

    if (!group_.single()) show_progress(manager_, traits_.phase);
    send_segments(module);
    require(&module, NcErrorNumber::DownloadBurnCommandFailed,
            [](NcMod& drive) { return access_to(drive).write(DrvParId::ModuleBurn); });
}

void Download::send_segments(const Module& module) {
    const bool broadcast = !group_.single() && ncsys_dl_broadcast_begin(manager_, module);
    uint8_t broadcast_RequCnt = 0;
    std::array<uint8_t, kSegmentSize> buffer{};

    for (uint32_t sent = 0; sent < module.identity.length && any_selected(&module);) {
        const Segment segment = next_segment(Access::Write, module.identity.length - sent);
        const MutableBytes data = MutableBytes(buffer).first(segment.size);
        if (!image_.ncMoRead(data, module.offset + sent)) {
            module_error_ = {.number = traits_.unreadable};
            return each_selected(nullptr, [&](NcMod& drive) { deselect(drive, traits_.unreadable); });
        }
        // Each drive answers the last segment, and so tells whether it has missed one of the others.
        const AcycRequest request{segment.par_id, Access::Write, data, kSegmentSize};
        if (broadcast && segment.par_id == DrvParId::WriteSegment) {
            ncsys_dl_broadcast_segment(manager_, request, broadcast_RequCnt++);
            require(&module, NcErrorNumber::DownloadSegmentSendFailed, ncsys_dl_broadcast_reached);
        } else {
            send_to_each(module, request);
        }
        sent += segment.size;
    }
}

/// All requests go out before the first answer is awaited, so that the drives work at the same time.
void Download::send_to_each(const Module& module, const AcycRequest& segment) {
    require(&module, NcErrorNumber::DownloadSegmentSendFailed,
            [&](NcMod& drive) { return acyc_requ(drive, drive.boot.download.cause, segment); });
    require(&module, NcErrorNumber::DownloadSegmentResponseFailed,
            [](NcMod& drive) { return acyc_wait_resp(drive, drive.boot.download.cause); });
}

/// Every drive is asked in every round: the time-out is common to all, and pausing for each would use it up.
void Download::transfer_ncsysmod_wait_burn_complete() {
    if (!any_selected()) return;
    const uint32_t start = nc_ticks();
    group_.in_turns(kPollBurnStatus, [=](NcMod& drive) {
        if (!gets(drive, nullptr)) return Progress::Finished;
        const auto status = access_to(drive).read<uint8_t>(DrvParId::ModuleBurnStatus);
        if (!status) {
            deselect(drive, NcErrorNumber::DownloadBurnStatusUnread);
        } else if ((*status & kBurnStatusFailed) != 0) {
            deselect(drive, NcErrorNumber::DownloadBurnFailed, *status);
        } else if (*status != kBurnStatusBurnt) {
            if (ticks_since(start) <= kBurnTimeout) return Progress::Running;
            deselect(drive, NcErrorNumber::DownloadBurnTimeout, *status);
        }
        return Progress::Finished;
    });
    if (any_selected()) nc_wait_ticks(kPollBurnStatus);
}

void Download::transfer_ncsysmod_test_sw_reset_config() {
    if (manager_.config.reset_after_download != 0) return;
    each_selected(nullptr, [](NcMod& drive) { deselect(drive, NcErrorNumber::ManualRestartNeeded); });
}

void Download::transfer_ncsysmod_krx_test(const Module& module) {
    each_selected(&module, [&](NcMod& drive) {
        DrvSysMod carried;
        if (!read_korvex_ident_data(drive, kind_, carried) &&
            !read_drv_sysmod_dat(drive, kind_, carried, drive.boot.download.cause)) {
            return deselect(drive, NcErrorNumber::DownloadReadBackFailed);
        }
        if (carried.identity != module.identity) return deselect(drive, NcErrorNumber::DownloadDataDiffer);
        drive.boot.firmware.of(kind_) = carried;
    });
}

void Download::transfer_ncsysmod_error_handling() {
    if (module_error_.failed()) {
        log_error(0, "%s '%s': Error occured", traits_.title, traits_.module_name);
        write_global_ncman_err_net_trace(manager_, module_error_);
    }
    const ErrorTrace trace = module_error_.failed() ? ErrorTrace::None : ErrorTrace::Once;
    for (NcMod& drive : manager_.drives) {
        DriveDownload& download = drive.boot.download;
        download.selected = nullptr;
        if (module_error_.failed() && !drive.init_error.failed()) {
            drive.boot.no_usable_system = true;
            download.error = module_error_;
            download.cause = {};
        }
        if (!download.error.failed()) continue;

        write_err_rec_all(drive, download.error, trace);
        if (download.cause.failed()) write_err_rec_all(drive, download.cause, trace);
        if (download.needed) static_cast<void>(access_to(drive).write(DrvParId::AbortWrite));
    }
}

}  // namespace

void transfer_ncsysmod(const DriveGroup& group, SysModKind kind) {
    nc_list& manager = group.manager();
    for (NcMod& drive : manager.drives) drive.boot.download = {};

    const ncmod_properties module = get_ncmod_properties_by_name(manager.yt, traits_of(kind).module_name);
    if (!module.found()) {
        if (kind == SysModKind::System) report_missing_system(manager);
        return;
    }
    SysModImage image(manager, module, kind);
    if (!image.ncMoAttach()) return;
    Download(group, kind, image).run();

    for (NcMod& drive : group.drives()) {
        const DriveDownload& download = drive.boot.download;
        // A failed reset is in the objects by now, as the cause of the download's error.
        if (download.error.failed() && (download.needed || group.includes(drive))) {
            drive.boot.error = {.number = NcErrorNumber::AlreadyReported};
        }
    }
}

}  // namespace krx
