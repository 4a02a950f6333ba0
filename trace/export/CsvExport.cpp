#include "trace/export/CsvExport.h"

#include <array>
#include <cstdio>

#include "platform/clock.h"
#include "trace/export/OutputFile.h"
#include "trace/support/System.h"
#include "trace/support/Text.h"

namespace {

constexpr const char* Exporter = "QvTraceDataSaveCsv";
constexpr uint32_t WorkUsecs = 250;
constexpr uint32_t PauseUsecs = 50;

std::string DataFileName(const std::string& name, unsigned number) {
    std::array<char, sizeof "_4294967295.csv"> suffix{};
    std::snprintf(suffix.data(), suffix.size(), "_%03u.csv", number);
    return name + suffix.data();
}

class CsvExport {
public:
    CsvExport(const std::string& device, const std::string& name, CsvFormat format, int64_t triggerTime)
        : device_(device),
          name_(name),
          triggerTime_(triggerTime),
          index_(Exporter, device.c_str(), (name + ".csv").c_str()),
          line_(format) {}

    Status write(const Trace::SampleView& samples) {
        Status status = index_.create();
        unsigned number = 0;
        for (const Trace::SampleBlock& block : samples) {
            if (Failed(status)) break;
            status = WriteDataFile(DataFileName(name_, ++number), block);
        }
        return index_.close(status);
    }

private:
    Status WriteDataFile(const std::string& name, const Trace::SampleBlock& block) {
        OutputFile file(Exporter, device_.c_str(), name.c_str());
        Status status = file.create();
        if (Failed(status) || block.sampleCount == 0 || block.descriptors().empty()) return file.close(status);

        status = file.write(headerOf(block));
        uint32_t written = 0;
        while (!Failed(status) && written < block.sampleCount) {
            yield();
            status = file.write(lineOf(block.record(written)));
            if (!Failed(status)) ++written;
        }
        if (written != 0) {
            line_.text(name);
            const Status listed = index_.write(headerOf(block));
            if (!Failed(status)) status = listed;
        }
        return file.close(status);
    }

    std::string_view headerOf(const Trace::SampleBlock& block) {
        for (const char* title : {"EpochTimestamp", "SiosTimeUsec", "RelativeTime"}) line_.text(title);
        for (const Trace::ValueDescriptor& value : block.descriptors()) line_.title(ViewOf(value.name));
        return line_.finish();
    }

    std::string_view lineOf(const Trace::SampleRecord& record) {
        line_.seconds(record.time);
        line_.number(record.siosTime);
        line_.seconds(record.time - triggerTime_);
        const std::byte* value = record.values();
        for (const Trace::ValueDescriptor& descriptor : record.table->descriptors()) {
            line_.value(descriptor.type, value);
            value += descriptor.slotSize();
        }
        return line_.finish();
    }

    /// Lets the tasks below this one run now and then.
    void yield() {
        if (RtkReadUsecCounter() - lastYield_ <= WorkUsecs) return;
        SleepUsecs(PauseUsecs);
        lastYield_ = RtkReadUsecCounter();
    }

    const std::string& device_;
    const std::string& name_;
    int64_t triggerTime_;
    OutputFile index_;
    CsvLine line_;
    uint32_t lastYield_ = RtkReadUsecCounter();
};

}  // namespace

Status WriteCsvFiles(const TraceConfig& trace, const std::string& device, const std::string& name, CsvFormat format) {
    const Trace::SampleView samples = trace.samples();
    if (samples.empty()) return TRC_E_NO_DATA;
    return CsvExport(device, name, format, samples.triggerTime()).write(samples);
}
