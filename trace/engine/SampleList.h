// The sample blocks of one trace object, and the way to read them from any task without waiting.
#pragma once

#include <atomic>
#include <cstdint>

#include "trace/engine/SampleBlock.h"

namespace Trace {

/// Changed with the trace mutex held; the interrupt lock keeps each change whole for the readers.
class SampleList {
public:
    SampleList() = default;
    ~SampleList();
    SampleList(const SampleList&) = delete;
    SampleList& operator=(const SampleList&) = delete;

    void append(HeapPtr<SampleBlock> block);

    /// Empties the list. While it has readers, the memory stays until a later call or the destructor.
    void clear();

private:
    friend class SampleView;

    // One chain: from `oldest_` the blocks kept for readers, from `first_` to `last_` the list itself.
    SampleBlock* oldest_ = nullptr;
    SampleBlock* first_ = nullptr;
    SampleBlock* last_ = nullptr;
    int64_t triggerTime_ = 0;
    mutable std::atomic<uint32_t> readers_ = 0;
};

/// The blocks of a list as they are now, in the order added. They stay in memory for as long as the view exists, which
/// must not be longer than the list does. For any context; allocates nothing.
class SampleView {
public:
    class Iterator {
    public:
        Iterator(const SampleBlock* block, const SampleBlock* last) : block_(block), last_(last) {}

        const SampleBlock& operator*() const { return *block_; }
        const SampleBlock* operator->() const { return block_; }
        bool operator==(const Iterator&) const = default;
        Iterator& operator++() {
            block_ = block_ != last_ ? block_->next : nullptr;
            return *this;
        }

    private:
        const SampleBlock* block_;
        const SampleBlock* last_;
    };

    explicit SampleView(const SampleList& list);
    ~SampleView() { --list_.readers_; }
    SampleView(const SampleView&) = delete;
    SampleView& operator=(const SampleView&) = delete;

    Iterator begin() const { return {first_, last_}; }
    Iterator end() const { return {nullptr, last_}; }
    bool empty() const { return first_ == nullptr; }

    /// The earliest of the blocks' trigger times, in microseconds since 1970; 0 for none.
    int64_t triggerTime() const { return triggerTime_; }

private:
    const SampleList& list_;
    const SampleBlock* first_;
    const SampleBlock* last_;
    int64_t triggerTime_;
};

}  // namespace Trace
