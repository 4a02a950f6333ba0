#include "trace/engine/TraceApplyHelper.h"

#include <cstring>

#include "trace/support/EpochClock.h"

void LocalTracer::TraceApplyHelper::addSlot(const PV& variable) {
    const ValueSource& source = variable.source;
    const Slot slot{source.address, valueBytes_};
    if (source.getter != nullptr) {
        getters_.push_back({variable.name.get(), source, valueBytes_});
    } else if (source.size == sizeof(uint8_t)) {
        bytes_.push_back(slot);
    } else if (source.size == sizeof(uint16_t)) {
        halfWords_.push_back(slot);
    } else if (source.size == sizeof(uint32_t)) {
        words_.push_back(slot);
    } else {
        doubleWords_.push_back(slot);
    }
    descriptors_.push_back({variable.name.get(), static_cast<uint16_t>(source.type), source.size});
    valueBytes_ += descriptors_.back().slotSize();
}

bool LocalTracer::TraceApplyHelper::allocateRing(const SamplingPlan& plan) {
    plan_ = plan;
    countdown_ = plan.delay;
    recordSize_ = recordSize();
    // Cleared once: a value always has the same place, so the rest of its slot stays 0.
    ring_.reset(static_cast<std::byte*>(tlsf_calloc(plan.capacity, recordSize_)));
    return ring_ != nullptr;
}

void LocalTracer::TraceApplyHelper::trigger() {
    uint32_t siosTime = 0;
    triggerTime_ = GetCurrentEpochTicks(&siosTime);
    advanceTo(siosTime);
    epochOffset_ = triggerTime_ - elapsed_;
    triggered_ = true;
}

void LocalTracer::TraceApplyHelper::sample() {
    if (!triggered_ && plan_.preTrigger == 0) return;
    if (countdown_ > 1) {
        --countdown_;
        return;
    }
    Trace::SampleRecord& record = recordAt(writeIndex_);
    record.siosTime = static_cast<uint32_t>(elapsed_);
    record.time = elapsed_;
    copyValues(record.values());

    if (++writeIndex_ == plan_.capacity) writeIndex_ = 0;
    if (count_ < (triggered_ ? plan_.capacity : plan_.preTrigger)) ++count_;
    // A single record of history is renewed in every cycle, so that it lies right before the trigger.
    if (triggered_ || plan_.preTrigger > 1) countdown_ = plan_.divider;
}

void LocalTracer::TraceApplyHelper::copyValues(std::byte* values) const {
    for (const Slot& slot : bytes_) std::memcpy(values + slot.offset, slot.address, sizeof(uint8_t));
    for (const Slot& slot : halfWords_) std::memcpy(values + slot.offset, slot.address, sizeof(uint16_t));
    for (const Slot& slot : words_) std::memcpy(values + slot.offset, slot.address, sizeof(uint32_t));
    for (const Slot& slot : doubleWords_) std::memcpy(values + slot.offset, slot.address, sizeof(uint64_t));
    for (const GetterSlot& slot : getters_) {
        uint64_t buffer = 0;
        if (!slot.source.getter(slot.name, slot.source.type, &buffer)) buffer = 0;
        std::memcpy(values + slot.offset, &buffer, slot.source.size);
    }
}

Trace::SampleRecord& LocalTracer::TraceApplyHelper::recordAt(uint32_t index) const {
    return *reinterpret_cast<Trace::SampleRecord*>(ring_.get() + index * recordSize_);
}

HeapPtr<Trace::SampleBlock> LocalTracer::TraceApplyHelper::toSampleBlock(const ITraceSrvc& provider) const {
    HeapPtr<Trace::SampleBlock> block = Trace::SampleBlock::Create(provider, count_, descriptors_, triggerTime_);
    if (!block) return nullptr;
    const uint32_t oldest = writeIndex_ + plan_.capacity - count_;
    for (uint32_t index = 0; index < count_; ++index) {
        const Trace::SampleRecord& sampled = recordAt((oldest + index) % plan_.capacity);
        Trace::SampleRecord& record = block->record(index);
        record.siosTime = sampled.siosTime;
        record.time = sampled.time + epochOffset_;
        std::memcpy(record.values(), sampled.values(), valueBytes_);
    }
    return block;
}
