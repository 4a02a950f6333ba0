// Writes a trace configuration as a ".mtc" text.
#include <algorithm>

#include "drive/core/support/status.h"
#include "drive/services/trace/mtc_conditions.h"
#include "drive/services/trace/mtc_text.h"
#include "drive/services/trace/trace_channels.h"
#include "drive/tables/number_text.h"

namespace krx {
namespace {

// Checks a trace configuration and writes it as XML into the caller's buffer, which
// mtc_buffer_size helps to size. All output goes through one MtcWriter, which keeps the length and
// whether everything has fitted, so the single steps need no checks of their own. The
// configuration is checked before the first character is written, and the writing code relies on
// that when it follows handles and condition names. Sampling comes before the channels because the
// reader opens them in that order.
constexpr size_t kFixedTextSize = 600;
// Counted for each data point with a handle, even if its parameter is None and no line is written
// for it. Three such points give 600 + 3 * 100 = 900 bytes.
constexpr size_t kTextSizePerDataPoint = 100;

/// As "%g": six significant digits.
FixedText<15> number_text(float value) {
    constexpr int kDigits = 6;
    // The longest results, such as -1.23457e-38, take 12 of the 15 characters.
    FixedText<15> text;
    format_general(text.tail(), value, kDigits);
    return text;
}

class MtcWriter {
public:
    explicit MtcWriter(std::span<char> buffer) : buffer_(buffer) {}

    /// 0 when the text did not fit.
    size_t length() const { return fits_ ? length_ : 0; }

    void put(std::string_view text) {
        // One piece that does not fit blocks all later ones, even shorter ones, so the text never
        // has a gap. The length never exceeds the buffer's size, so the subtraction cannot wrap.
        fits_ = fits_ && text.size() <= buffer_.size() - length_;
        if (fits_) length_ += text.copy(buffer_.subspan(length_).data(), text.size());
    }

    void attribute(std::string_view name, std::string_view value) {
        for (const std::string_view piece : {std::string_view(" "), name, {"=\""}, value, {"\""}}) put(piece);
    }

    void attribute(std::string_view name, float value) { attribute(name, number_text(value).view()); }

    void parameter(const NcStructHeader& object, DrvParId par_id) {
        FixedText<5> id;
        format_text(id.tail(), "%u", static_cast<unsigned>(par_id));
        attribute("NcObject", text_in(object.name));
        attribute("ID", id.view());
    }

    void channel(std::string_view traced, const NcStructHeader& object, DrvParId par_id) {
        put("<Channel");
        attribute("Traced", traced);
        parameter(object, par_id);
        put(" />\n");
    }

private:
    std::span<char> buffer_;
    size_t length_ = 0;
    bool fits_ = true;
};

bool is_traced(const NcTraceDataPoint& point) {
    return point.handle != nullptr && point.par_id != DrvParId::None;
}

bool is_axis(const nc_list& manager, const NcStructHeader* handle) {
    // The lookup comes first, so the handle is followed only once the lookup has found something
    // for it.
    return ptr_trace_obj_list_for_nc_object(manager, handle) != nullptr && handle->object->has_axis_struct();
}

/// Null for a code that is no condition.
const ConditionName* name_of(NcTriggerCondition condition) {
    const auto* found = std::ranges::find(kConditionNames, condition, &ConditionName::condition);
    return found != std::end(kConditionNames) ? found : nullptr;
}

bool check_trigger(const nc_list& manager, const NcTraceTrigger& trigger, err_rec& status) {
    // This check must stay ahead of the writing, as condition_text follows the result of name_of
    // without testing it for null.
    if (name_of(trigger.condition) == nullptr) return set_error(status, NcErrorNumber::TraceTriggerEventInvalid);
    if (trigger.handle == nullptr) return true;
    if (!is_axis(manager, trigger.handle)) return set_error(status, NcErrorNumber::TraceTriggerInvalid);
    // Any condition but Off needs a parameter to watch. An Off trigger may leave it None, though a
    // handle that is set must still be an axis.
    return trigger.condition == NcTriggerCondition::Off || trigger.par_id != DrvParId::None ||
           set_error(status, NcErrorNumber::TraceTriggerParameterIdZero);
}

bool check_data_points(const nc_list& manager, const NcTraceConfig& config, err_rec& status) {
    for (size_t i = 0; i < config.data_points.size(); ++i) {
        const NcTraceDataPoint& point = config.data_points[i];
        if (is_traced(point) && !is_axis(manager, point.handle)) {
            return set_error(status, NcErrorNumber::TraceDataPointInvalid, i);
        }
    }
    return std::ranges::any_of(config.data_points, is_traced) || set_error(status, NcErrorNumber::TraceNoDataPoint);
}

bool has_trigger(const NcTraceConfig& config) {
    return config.trigger.handle != nullptr && config.trigger.condition != NcTriggerCondition::Off;
}

FixedText<31> condition_text(const NcTraceConfig& config) {
    // A condition without a handle is written as ncOFF, since there is no object to watch.
    const ConditionName& name = *name_of(has_trigger(config) ? config.trigger.condition : NcTriggerCondition::Off);
    FixedText<31> text(name.level);
    if (name.on_entry) {
        // GoesAboveWindow gives ncABOVE_WINDOW+ncENTRY, 22 of the 31 characters, and no row of the
        // table makes a longer text.
        text.append("+");
        text.append(kEntryWord);
    }
    return text;
}

void write_sampling(MtcWriter& out, const NcTraceConfig& config) {
    out.put("<Sampling");
    out.attribute("SamplingTime", config.sampling_time);
    out.attribute("TracingTime", config.recording_time);
    out.put(">\n<Trigger");
    out.attribute("Delay", config.delay);
    out.attribute("Threshold", config.trigger.threshold);
    out.attribute("Window", config.trigger.window);
    out.attribute("Condition", condition_text(config).view());
    out.attribute("NetTriggerDelay", config.network_trigger_delay);
    if (has_trigger(config)) out.parameter(*config.trigger.handle, config.trigger.par_id);
    out.put(" />\n</Sampling>\n");
}

void write_channels(MtcWriter& out, const NcTraceConfig& config) {
    const NcTraceTrigger& trigger = config.trigger;
    const auto is_trigger = [&](const NcTraceDataPoint& point) {
        return point.handle == trigger.handle && point.par_id == trigger.par_id;
    };
    out.put("<Channels>\n");
    // A trigger parameter that is not among the data points gets a channel marked False, which the
    // reader does not record. If it is a data point too, its True channel is enough.
    if (has_trigger(config) && std::ranges::none_of(config.data_points, is_trigger)) {
        out.channel("False", *trigger.handle, trigger.par_id);
    }
    for (const NcTraceDataPoint& point : config.data_points) {
        if (is_traced(point)) out.channel("True", *point.handle, point.par_id);
    }
    out.put("</Channels>\n");
}

}  // namespace

size_t mtc_buffer_size(const NcTraceConfig& config) {
    const auto unused = static_cast<size_t>(std::ranges::count(config.data_points, nullptr, &NcTraceDataPoint::handle));
    return kFixedTextSize + kTextSizePerDataPoint * (config.data_points.size() - unused);
}

size_t write_mutrc_cfg_to_mtc(const nc_list& manager, const NcTraceConfig& config, NcDataObjectType destination,
                              std::span<char> buffer, err_rec& status) {
    if (!check_trigger(manager, config.trigger, status) || !check_data_points(manager, config, status)) return 0;

    MtcWriter out(buffer);
    out.put("<Trace>\n");
    // The reader passes over this element, as it looks only for Configuration.
    if (destination == NcDataObjectType::DataModule) out.put("<FileDescription Name=\"\" />\n");
    out.put("<Configuration Type=\"PARID\" Active=\"true\">\n");
    write_sampling(out, config);
    write_channels(out, config);
    out.put("</Configuration>\n</Trace>");
    // A text that did not fit has length 0, so the caller never gets a cut-off text as a success.
    if (out.length() == 0) set_error(status, NcErrorNumber::ModuleNoMemory);
    return out.length();
}

}  // namespace krx
