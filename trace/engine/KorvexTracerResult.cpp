// Turning the drive driver's result module into sample blocks. Runs with the trace mutex held.
#include <cstring>
#include <tuple>

#include "platform/data_modules.h"
#include "trace/engine/KorvexTracer.h"
#include "trace/support/Logbook.h"
#include "trace/support/Text.h"

namespace {

constexpr uint32_t DataSection = 2;
constexpr uint16_t NoParameter = 0xFFFF;

/// Keeps a module in place for a scope.
class AttachedModule {
public:
    explicit AttachedModule(ModuleHandle module) : module_(module), attached_(moAttach(module) != 0) {}
    ~AttachedModule() {
        if (attached_) moDetach(module_);
    }
    AttachedModule(const AttachedModule&) = delete;
    AttachedModule& operator=(const AttachedModule&) = delete;

    std::span<const std::byte> section(uint32_t number) const {
        const uint8_t* const start = moGetModulePtr(module_);
        uint32_t size = 0;
        const uint32_t offset = moOffset(module_, number, 0, &size);
        return start != nullptr ? std::as_bytes(std::span(start + offset, size)) : std::span<const std::byte>();
    }

private:
    ModuleHandle module_;
    bool attached_;
};

}  // namespace

Status KorvexTracer::takeTraceResult() {
    const char* const name = IsEmpty(request_.module_name) ? "invalid" : request_.module_name;
    ModuleHandle handle = moFindByName(name);
    const unsigned type = handle != nullptr ? moGetType(handle) : 0;
    if (type != kModuleTypeData) {
        LogTraceIssue(TRC_E_UNEXPECTED, "Data-Module '%s' doesn't exist or of wrong type (%u)", name, type);
        return TRC_E_UNEXPECTED;
    }
    TraceConfig* const trace = owner();
    if (trace == nullptr) return TRC_E_IN_USE;

    const AttachedModule module(handle);
    std::optional<DriveTrace::Reader> reader = DriveTrace::Reader::Open(module.section(DataSection));
    if (!reader) return TRC_E_NO_DATA;
    while (!reader->atEnd()) {
        const std::optional<DriveTrace::ChannelBlock> recorded = reader->next();
        if (!recorded) return TRC_E_NO_DATA;
        if (const Status status = takeChannelBlock(*trace, *recorded); Failed(status)) return status;
    }
    return TRC_OK;
}

Status KorvexTracer::takeChannelBlock(TraceConfig& trace, const DriveTrace::ChannelBlock& recorded) {
    auto values = recorded.values;
    Channel* const channel = findChannel(recorded.name.data());
    for (uint32_t index = 0; channel != nullptr && index < recorded.valueCount; ++index) {
        // A drive may record more than it was asked for. A value that cannot be named is delivered all the same.
        const uint16_t parId = recorded.parIds[index];
        if (parId != NoParameter) std::ignore = channel->addParIdToList(parId);
        values[index].name = channel->findParIdEntry(parId);
    }
    if (recorded.sampleCount == 0) return TRC_OK;

    const int64_t start = recorded.timeOfFirstSample(triggerMoment_.value_or(DriveTrace::Moment{}));
    HeapPtr<Trace::SampleBlock> block = Trace::SampleBlock::Create(
        *this, recorded.sampleCount, std::span(values).first(recorded.valueCount), start - recorded.offset);
    if (!block) return TRC_E_NO_MEMORY;
    for (uint32_t index = 0; index < recorded.sampleCount; ++index) {
        Trace::SampleRecord& record = block->record(index);
        record.siosTime = recorded.firstSample + index * recorded.period;
        record.time = start + int64_t{index} * recorded.period;
        std::memcpy(record.values(), &recorded.rows[index * recorded.rowSize], recorded.rowSize);
    }
    trace.addSampleBlock(std::move(block));
    return TRC_OK;
}
