// Reads a trace configuration from a ".mtc" text.
#include <algorithm>
#include <utility>

#include "drive/services/trace/mtc_conditions.h"
#include "drive/services/trace/mtc_text.h"
#include "drive/services/transfers/transfer_status.h"

namespace krx {
namespace {

using enum NcErrorNumber;

// Turns the text into a configuration in stages: the root is opened, the one active parameter
// trace configuration is searched for, and its sampling, trigger and channels are read in that
// order. The XML readers are plain values, so a copy marks a place in the text from which later
// code can go on. A failing stage sets the status and gives an empty or false result, and the
// stages after it are skipped. Object names are looked up in the manager's deployment list, so the
// result holds pointers to objects instead of names.
NcStructHeader* NcObject_for_NcObjectName(const nc_list& manager, std::string_view name) {
    const auto record = std::ranges::find(manager.deployment, name, &NcObjDepl::access_name);
    return record != manager.deployment.end() && record->object != nullptr ? &record->object->header() : nullptr;
}

/// Both attributes of a configuration are compared in upper case.
bool is_true(std::string_view value) {
    return nc_strupr(value) == "TRUE";
}

bool is_parameter_trace(std::string_view type) {
    return nc_strupr(type) == "PARID";
}

/// The attributes of the element just opened, for looking up by name.
class Attributes {
public:
    /// Reads past them, so that `xml` notes a malformed one.
    explicit Attributes(nc_xml_ctx& xml) : start_(xml) {
        while (nc_xmlAttrNext_GetData(xml)) {
        }
    }

    std::optional<std::string_view> text(std::string_view name) const {
        std::optional<std::string_view> value;
        nc_xml_ctx xml = start_;
        while (const auto attribute = nc_xmlAttrNext_GetData(xml)) {
            // There is no early exit, so of two attributes with the same name the last one counts.
            if (attribute->name == name) value = attribute->value;
        }
        return value;
    }

    float real(std::string_view name) const { return nc_text_to_REAL(text(name).value_or("")); }
    DrvParId par_id() const { return DrvParId{nc_text_to_UINT(text("ID").value_or(""))}; }

private:
    nc_xml_ctx start_;
};

/// A reader inside the one configuration that is meant for this trace.
std::optional<nc_xml_ctx> init_xml_mutrc_config(nc_xml_ctx xml, err_rec& status) {
    std::optional<nc_xml_ctx> chosen;
    // The close sits in the loop's step, so that a continue also leaves the element before the
    // next one is opened.
    for (; const auto element = nc_xmlElOpenNext_GetName(xml); nc_xmlElClose(xml)) {
        if (*element != "Configuration") continue;
        const Attributes attributes(xml);
        const auto type = attributes.text("Type");
        const auto active = attributes.text("Active");
        // A configuration that lacks either attribute fails the whole text, even when a suitable
        // one has been found already.
        if (!type || !active) return fail(status, MtcConfigurationInvalid);
        if (!is_parameter_trace(*type) || !is_true(*active)) continue;
        if (chosen) return fail(status, MtcConfigurationRepeated);
        // The copy stays just inside this element, while xml goes on through the rest of the
        // document to find a second match or a malformed part.
        chosen = xml;
    }
    if (xml.malformed) return fail(status, MtcElementInvalid);
    return chosen ? chosen : fail(status, MtcConfigurationMissing);
}

bool open_element(nc_xml_ctx& xml, std::string_view name, err_rec& status) {
    return nc_xmlElOpenNext_GetName(xml) == name || set_error(status, MtcElementInvalid);
}

bool read_trigger(const nc_list& manager, const Attributes& attributes, NcTraceConfig& config, err_rec& status) {
    NcTraceTrigger& trigger = config.trigger;
    config.delay = attributes.real("Delay");
    config.network_trigger_delay = attributes.real("NetTriggerDelay");
    trigger.threshold = attributes.real("Threshold");
    trigger.window = attributes.real("Window");
    trigger.par_id = attributes.par_id();
    // A missing name leaves the handle untouched, but a name that cannot be resolved is an error.
    if (const auto name = attributes.text("NcObject")) {
        trigger.handle = NcObject_for_NcObjectName(manager, *name);
        if (trigger.handle == nullptr) return set_error(status, MtcTriggerObjectInvalid);
    }
    if (const auto text = attributes.text("Condition")) {
        const auto condition = ParIDTraceTrigger_EventValue_for_ConditionText(*text);
        if (!condition) return set_error(status, MtcTriggerConditionInvalid);
        trigger.condition = *condition;
    }
    return true;
}

bool read_sampling(const nc_list& manager, nc_xml_ctx& xml, NcTraceConfig& config, err_rec& status) {
    if (!open_element(xml, "Sampling", status)) return false;
    const Attributes attributes(xml);
    config.sampling_time = attributes.real("SamplingTime");
    config.recording_time = attributes.real("TracingTime");
    // The trigger element may be left out, but a child found here must be that one.
    if (const auto child = nc_xmlElOpenNext_GetName(xml)) {
        if (*child != "Trigger") return set_error(status, MtcElementInvalid);
        if (!read_trigger(manager, Attributes(xml), config, status)) return false;
        // Two closes, the inner element first, bring the reader back to the level on which
        // Channels is opened next.
        nc_xmlElClose(xml);
    }
    nc_xmlElClose(xml);
    return true;
}

bool read_channels(const nc_list& manager, nc_xml_ctx& xml, NcTraceConfig& config, err_rec& status) {
    if (!open_element(xml, "Channels", status)) return false;
    NcStructHeader* object = config.trigger.handle;  // An element that names none keeps the one before.
    size_t count = 0;
    for (; const auto element = nc_xmlElOpenNext_GetName(xml); nc_xmlElClose(xml)) {
        if (*element != "Channel") return set_error(status, MtcElementInvalid);
        const Attributes attributes(xml);
        // Done before the test of Traced, so an untraced channel still sets the object for those
        // after it. An unknown name gives null here and becomes an error only at a traced channel.
        if (const auto name = attributes.text("NcObject")) object = NcObject_for_NcObjectName(manager, *name);
        if (!is_true(attributes.text("Traced").value_or(""))) continue;
        if (object == nullptr) return set_error(status, MtcChannelObjectInvalid);

        const DrvParId par_id = attributes.par_id();
        // Such a channel takes no slot, so the data points fill up without gaps.
        if (par_id == DrvParId::None) continue;
        // Tested before the write, so a text may fill every slot; the information in the status is
        // then the number of slots.
        if (count == config.data_points.size()) return set_error(status, MtcTooManyDataPoints, count);
        config.data_points[count++] = {object, par_id};
    }
    return true;
}

bool read_xml_mutrc_config(const nc_list& manager, nc_xml_ctx xml, NcTraceConfig& config, err_rec& status) {
    // A malformed part can end the channel loop as if no element were left, so the mark is tested
    // after it.
    return read_sampling(manager, xml, config, status) && read_channels(manager, xml, config, status) &&
           (!xml.malformed || set_error(status, MtcElementInvalid));
}

}  // namespace

std::optional<nc_xml_ctx> init_xml_mtc(std::string_view document, err_rec& status) {
    nc_xml_ctx xml = nc_xmlMemOpen(document);
    const auto root = nc_xmlElOpenNext_GetName(xml);
    if (!root) return fail(status, MtcNoElement);
    if (*root != "Trace") return fail(status, MtcElementInvalid);
    return xml;
}

std::optional<NcTraceConfig> read_xml_mtc_mutrc(const nc_list& manager, std::string_view document, err_rec& status) {
    const auto root = init_xml_mtc(document, status);
    const auto chosen = root ? init_xml_mutrc_config(*root, status) : std::nullopt;
    std::optional<NcTraceConfig> config = NcTraceConfig{};
    // The configuration is filled in place and dropped on failure, so the caller gets a whole one
    // or none.
    if (!chosen || !read_xml_mutrc_config(manager, *chosen, *config, status)) config.reset();
    return config;
}

std::optional<NcTriggerCondition> ParIDTraceTrigger_EventValue_for_ConditionText(std::string_view text) {
    const SplitText first = string_copy_until_separator(text, '+');
    std::string_view level = first.item;
    if (first.rest) {
        const SplitText second = string_copy_until_separator(*first.rest, '+');
        std::string_view entry = second.item;
        // Brings both orders into one form: for "ncENTRY + ncABOVE_WINDOW" the level becomes
        // ncABOVE_WINDOW and the entry ncENTRY, and the table then gives GoesAboveWindow.
        if (level == kEntryWord) std::swap(level, entry);
        // A second part other than the entry word, or a third part, makes the text invalid.
        if (entry != kEntryWord || second.rest) return std::nullopt;
    }
    for (const ConditionName& name : kConditionNames) {
        // The flag must match as well, so ncENTRY alone, ncENTRY twice or ncENTRY with ncOFF finds
        // no row.
        if (name.level == level && name.on_entry == first.rest.has_value()) return name.condition;
    }
    return std::nullopt;
}

}  // namespace krx
