/*
 * Writes a chart with the columns of all blocks side by side: first a header line for each value,
 * then the rows. WriteHeader and AddCells walk blocks and descriptors in the same order, which is
 * what ties a header to its pair of columns. One CsvLine serves the whole file, so a line must be
 * finished before the next begins.
 */
#include "trace/export/LegacyChart.h"

#include <algorithm>
#include <string>

#include "trace/engine/TraceConfig.h"
#include "trace/export/CsvLine.h"
#include "trace/export/OutputFile.h"
#include "trace/support/Text.h"

namespace {

constexpr std::string_view BlankCell = "       ";

/// Every line of the format ends with a separator.
Status WriteOutputLine(OutputFile& file, CsvLine& line) {
    // The empty cell adds just a separator: cells 1 and 2 become "1,2," before the line end.
    line.text("");
    return file.write(line.finish());
}

Status WriteHeader(OutputFile& file, CsvLine& line, const Trace::SampleView& samples) {
    for (const Trace::SampleBlock& block : samples) {
        for (const Trace::ValueDescriptor& value : block.descriptors()) {
            std::string header = R"(% TYPE=CHART-DATA-ASCII V=2.0 TITLE=")";
            header += IsEmpty(value.name) ? "???" : value.name;
            header += R"(" XUNIT="UnitX" YUNIT="UnitY" FORMULA="DO_NOT_CHANGE_ORIGINAL_DATA" ROWS=)";
            header += std::to_string(block.sampleCount);
            header += R"( COLS=2 COLSEP="COMMA" )";
            line.text(header);
            if (const Status status = WriteOutputLine(file, line); Failed(status)) return status;
        }
    }
    return TRC_OK;
}

void AddCells(CsvLine& line, const Trace::SampleBlock& block, uint32_t row, int64_t triggerTime) {
    if (row >= block.sampleCount) {
        // A block that has run out still fills two cells per value, or later blocks would slide
        // left. With 3 and 5 samples, rows 3 and 4 are blank for the first block.
        for (size_t cell = 0; cell < 2 * block.descriptors().size(); ++cell) line.text(BlankCell);
        return;
    }
    const Trace::SampleRecord& record = block.record(row);
    const std::byte* value = record.values();
    for (const Trace::ValueDescriptor& descriptor : block.descriptors()) {
        // Negative for records from before the trigger.
        line.seconds(record.time - triggerTime);
        line.value(descriptor.type, value);
        // Values lie in descriptor order, so a slot is stepped over even if its cell stayed empty.
        value += descriptor.slotSize();
    }
}

Status WriteRows(OutputFile& file, CsvLine& line, const Trace::SampleView& samples) {
    uint32_t rows = 0;
    for (const Trace::SampleBlock& block : samples) rows = std::max(rows, block.sampleCount);
    if (rows == 0) return TRC_E_NO_DATA;
    for (uint32_t row = 0; row < rows; ++row) {
        for (const Trace::SampleBlock& block : samples) AddCells(line, block, row, samples.triggerTime());
        if (const Status status = WriteOutputLine(file, line); Failed(status)) return status;
    }
    return TRC_OK;
}

}  // namespace

Status QvTraceDataSaveLegacyCsv(uint32_t ident, const char* device, const char* file) {
    const TraceRef trace = TraceConfig::FromIdent(ident);
    if (!trace) return TRC_E_INVALID_IDENT;
    const Trace::SampleView samples = trace->samples();
    OutputFile chart("QvTraceDataSaveLegacyCsv", device, file);
    // The default comma matches the COLSEP that the header announces.
    CsvLine line{CsvFormat{}};

    Status status = chart.create();
    if (!Failed(status)) status = WriteHeader(chart, line, samples);
    if (!Failed(status)) status = WriteRows(chart, line, samples);
    // Failures above come through here too, so the file is closed and the first failure returned.
    return chart.close(status);
}
