// Walks the configured table and the XML modules of one drive channel.
#include "drive/core/boot/parameter_sources.h"

#include <algorithm>
#include <utility>

#include "drive/core/boot/startup_waits.h"
#include "drive/core/config/parameter_tables.h"
#include "drive/core/model/error_records.h"
#include "drive/core/model/net_trace.h"
#include "drive/core/support/module_lookup.h"
#include "drive/tables/value_conversion.h"

namespace krx {
namespace {

using Step = ParInitTransfer::Step;

// Hands out one parameter request per call for a channel, first from its configuration table and
// then from the XML modules named for its objects. The whole position (step, table offset, object
// index, remaining names, XML reader) lives in the channel's `par_init`, so a `ModuleWalk` is
// built anew in each call and picks up where the last one stopped. The answer to a general status
// request is looked for in `request.data`, so the caller has to have carried out the request
// before it calls again.
constexpr uint32_t kLongestTableValue = 8;
constexpr uint32_t kReservedIdInTable = 3;  ///< Tells the error apart from those of other users of parameter IDs.

bool drive_knows(const NcMod& drive, uint16_t first_version) {
    return first_version <= drive.identity.system_version;
}

/// `data` stays in place until it has been sent, and counts as filled up with zeros to `length`.
void request_write(ParInitTransfer& transfer, DrvParId par_id, Bytes data, uint32_t length) {
    // Clipped first, so that the copy below cannot run past the request's own data.
    data = data.first(std::min<size_t>(data.size(), length));
    // Assigning the whole request drops the bytes of the previous one, which is where the zeros
    // behind a short value come from. `data` must therefore not point into `request.data`.
    transfer.request = {.par_id = par_id, .access = Access::Write};
    if (length <= sizeof(ParData)) {
        std::ranges::copy(data, transfer.request.data.begin());
        return;
    }
    // A long value is kept apart: the request itself carries its length, and `long_remaining`
    // counts that full length even if `data` is shorter.
    store_le(transfer.request.data.data(), length);
    transfer.long_value = data;
    transfer.long_remaining = length;
}

bool KrxParInit_get_next_cfg_par(NcMod& drive, err_rec& status, uint8_t channel) {
    ParInitTransfer& transfer = drive.channels[channel].par_init;
    const std::optional<uint32_t> table = drive.channels[channel].parameter_table;
    const Bytes section = drive.manager->parameter_tables;
    transfer.object = &drive.axis(channel);
    if (!table) return false;

    for (;;) {
        // Every entry that was checked has room for an ID behind it.
        const uint32_t offset = *table + transfer.table_position;
        ByteReader reader(section.subspan(offset));
        // The end mark needs no more than an ID, so it is tested before a whole descriptor is
        // read.
        if (load_le<DrvParId>(&section[offset]) == DrvParId::None) return false;

        const auto entry = reader.le<KrxParDescriptor>();
        if (!krx_par_desc_valid(offset, section.size(), entry.length, kLongestTableValue, status)) {
            status.par_id = entry.par_id;
            // A bad entry's length cannot tell where the next one begins, so the rest of the table
            // is given up and the next call starts with the modules.
            transfer.step = Step::NextObject;
            return true;
        }
        // Moves on before the version is looked at, so that an entry too new for the drive is
        // passed over once and the loop makes progress. With a 4-byte value the step is the
        // descriptor plus 4.
        transfer.table_position += sizeof(entry) + entry.length;
        if (drive_knows(drive, entry.min_version)) {
            request_write(transfer, entry.par_id, reader.take(entry.length), entry.length);
            return true;
        }
    }
}

/// The steps of the second source. Each answers true when it has a request or an error.
class ModuleWalk {
public:
    ModuleWalk(NcMod& drive, err_rec& status, uint8_t channel)
        : drive_(drive), status_(status), channel_(channel), transfer_(drive.channels[channel].par_init) {}

    bool next_object() {
        while (transfer_.next_object < drive_.objects.size()) {
            // The index moves on at once, so an object that is skipped or used up is not visited
            // again.
            NcObj& object = drive_.objects[transfer_.next_object++];
            if (object.channel != channel_ || object.deployment == nullptr) continue;
            transfer_.object = &object;
            transfer_.names = object.deployment->parameter_modules;
            transfer_.modules_begun = 0;
            return go_to(Step::NextName);
        }
        return go_to(Step::Exhausted);
    }

    bool next_name() {
        if (transfer_.names.empty()) return go_to(Step::NextObject);
        const SplitText split = string_copy_until_separator(transfer_.names);
        transfer_.names = split.rest.value_or("");
        // An empty item is no error. The step is unchanged, so the next turn takes the name behind
        // it, or the next object if no names are left.
        if (split.item.empty()) return false;

        transfer_.module_name = split.item.substr(0, ParInitTransfer::kLongestModuleName);
        ++transfer_.modules_begun;
        const ModuleLookup lookup =
            search_nc_mod(drive_.manager->yt, transfer_.module_name, NcDatModType::DriveParameterXml);
        // The step is still `NextName`, so a module that cannot be found costs one error and the
        // walk goes on behind it.
        if (lookup.error) {
            lookup.report(NcErrorNumber::ParTableMissing, status_);
            return true;
        }
        transfer_.reader = {as_text(lookup.data)};
        transfer_.timer_start = nc_ticks();
        return ask_about_encoder();
    }

    /// A module may hold parameters that an encoder's own data would overwrite, so those must have been read.
    bool check_encoder() {
        const auto general_status = load_le<uint32_t>(transfer_.request.data.data());
        const bool busy = (general_status & kGeneralStatusEncoderBusy) != 0;
        // Traced on changes: if the drive was ready before and now answers busy, busy, ready, the
        // first and third answers are written.
        if (std::exchange(transfer_.encoder_busy, busy) != busy) {
            write_status4B_net_trace(drive_, 0, channel_, net_trace_code(DrvParId::GeneralStatus), general_status);
        }
        // Asking again is a new request, so control goes back to the caller between two polls.
        // Once the time is up the error is recorded for the drive, not in `status_`, and the
        // module's parameters are sent all the same.
        if (busy && ticks_since(transfer_.timer_start) < kParameterEnableTimeout) return ask_about_encoder();
        if (busy) write_err_rec_all(drive_, {.number = NcErrorNumber::EncoderInitTimeout});
        return go_to(Step::NextParameter);
    }

    bool next_parameter() {
        // The plain end of a module and a reading error both lead to the next name. They differ in
        // the answer, because the error has to reach the caller while a plain end lets the walk go
        // on.
        if (rd_next_xml_krx_par(transfer_.reader, status_) != KrxParResult::Parameter) {
            go_to(Step::NextName);
            return status_.failed();
        }
        const KrxXmlParameter& parameter = transfer_.reader.parameter;
        if (!drive_knows(drive_, parameter.version_from)) return false;
        if (is_reserved(parameter.id) && !drive_.reserved_ids_allowed) {
            status_ = {parameter.id, NcErrorNumber::ParameterIdReserved, kReservedIdInTable};
        } else {
            convert(parameter);
        }
        return true;
    }

private:
    bool go_to(Step step) {
        transfer_.step = step;
        return false;
    }

    bool ask_about_encoder() {
        transfer_.request = {.par_id = DrvParId::GeneralStatus};
        transfer_.step = Step::CheckEncoder;
        return true;
    }

    void convert(const KrxXmlParameter& parameter) {
        const WriteValue value = convert_text_to_wr_dat(parameter.id, parameter.value);
        if (value.failed()) {
            status_ = {parameter.id, NcErrorNumber::ParTableTextConversionFailed, static_cast<uint16_t>(parameter.id)};
            return;
        }
        // Kept in the transfer, because a long request holds just a view of its bytes and is still
        // needed after this call.
        transfer_.converted = value.data;
        const bool long_string = value.length > kShortValueMax && is_byte_string(par_type(parameter.id));
        request_write(transfer_, parameter.id, long_string ? text_bytes(parameter.value) : Bytes(transfer_.converted),
                      value.length);
    }

    NcMod& drive_;
    err_rec& status_;
    uint8_t channel_;
    ParInitTransfer& transfer_;
};

bool KrxParInit_get_next_krx_par(NcMod& drive, err_rec& status, uint8_t channel) {
    ModuleWalk walk(drive, status, channel);
    for (bool ready = false; !ready;) {
        switch (drive.channels[channel].par_init.step) {
            // `Table` is still set when the channel has no table or its end was reached, and then
            // means the same as `NextObject`.
            case Step::Table:
            case Step::NextObject: ready = walk.next_object(); break;
            case Step::NextName: ready = walk.next_name(); break;
            case Step::CheckEncoder: ready = walk.check_encoder(); break;
            case Step::NextParameter: ready = walk.next_parameter(); break;
            case Step::Exhausted: return false;
        }
    }
    return true;
}

}  // namespace

bool KrxParInit_get_next_par(NcMod& drive, err_rec& status, uint8_t channel) {
    // Read before the table is tried. When the table has nothing more, the same call goes on to
    // the modules, so its end is not visible to the caller.
    const bool in_table = drive.channels[channel].par_init.step == Step::Table;
    return (in_table && KrxParInit_get_next_cfg_par(drive, status, channel)) ||
           KrxParInit_get_next_krx_par(drive, status, channel);
}

}  // namespace krx
