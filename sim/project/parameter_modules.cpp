// Builds the modules that carry a project's parameters.
#include "sim/project/parameter_modules.h"

namespace sim {
namespace {

constexpr uint8_t kInitParameterType = 12;
constexpr uint8_t kDataBlockListType = 15;
constexpr uint8_t kParameterXmlType = 16;

// Writes a length and an offset of two bytes each, low byte first, then the data, each at the
// blob's current end. Three bytes for offset 0x0102 start with 03 00 02 01.
void append_record(Blob& blob, const InitRecord& record) {
    put_le(blob, blob.size(), 2, record.data.size());
    put_le(blob, blob.size(), 2, record.offset);
    put_bytes(blob, blob.size(), record.data);
}

Blob init_parameter_header(const InitParameterDesign& design) {
    Blob header{static_cast<uint8_t>(krx::NcSoftwareId::Manager), 0};
    // The version has its high byte first, unlike the kind after it and the lengths and offsets of
    // the records.
    put_be(header, header.size(), 2, design.version);
    put_le(header, header.size(), 2, static_cast<uint16_t>(design.kind));
    put_bytes(header, header.size(),
              Blob{design.interface_index, 0, static_cast<uint8_t>(design.type), design.channel, design.node, 0});
    return header;
}

}  // namespace

// The header travels as a first record at offset 0, the design's records follow in their given
// order, and a record without data or offset, four zero bytes, closes the list.
NcModuleDesign init_parameter_module(const InitParameterDesign& design) {
    Blob data;
    append_record(data, {.data = init_parameter_header(design)});
    for (const InitRecord& record : design.records) append_record(data, record);
    append_record(data, {});
    return {.name = design.name, .nc_type = kInitParameterType, .data = data};
}

std::string parameter_xml(const std::vector<XmlParameter>& parameters) {
    std::string text = "<?xml version=\"1.0\"?>\n<KorvexParameterTable>\n";
    for (const XmlParameter& parameter : parameters) {
        text += "  <Parameter ID=\"" + std::to_string(parameter.id) + "\" Value=\"" + parameter.value + "\"";
        // A version of 0 stands for none, and the attribute is then left out.
        if (parameter.version_from != 0) text += " VersionFrom=\"" + std::to_string(parameter.version_from) + "\"";
        text += " />\n";
    }
    return text + "</KorvexParameterTable>\n";
}

NcModuleDesign parameter_xml_module(const std::string& name, const std::string& xml) {
    return {.name = name, .nc_type = kParameterXmlType, .data = blob_of(xml)};
}

// The info bytes hold the parameter number, high byte first, and then the node: parameter 0x1234
// for node 3 gives 12 34 03.
NcModuleDesign data_block_list_module(const std::string& name, uint8_t node, uint16_t par_id, const Blob& block) {
    return {.name = name,
            .nc_type = kDataBlockListType,
            .data = block,
            .info = {static_cast<uint8_t>(par_id >> 8), static_cast<uint8_t>(par_id), node}};
}

}  // namespace sim
