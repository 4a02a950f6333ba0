#include "trace/engine/SampleList.h"

#include <utility>

#include "trace/support/Mutex.h"

namespace Trace {
namespace {

void FreeChain(SampleBlock* block) {
    while (block != nullptr) tlsf_free(std::exchange(block, block->next));
}

}  // namespace

SampleList::~SampleList() {
    FreeChain(oldest_);
}

void SampleList::append(HeapPtr<SampleBlock> block) {
    const KX::Core::InterruptLock lock;
    if (triggerTime_ == 0 || (block->triggerTime != 0 && block->triggerTime < triggerTime_)) {
        triggerTime_ = block->triggerTime;
    }
    (last_ != nullptr ? last_->next : oldest_) = block.get();
    last_ = block.release();
    if (first_ == nullptr) first_ = last_;
}

void SampleList::clear() {
    SampleBlock* unread = nullptr;
    {
        const KX::Core::InterruptLock lock;
        first_ = nullptr;
        triggerTime_ = 0;
        if (readers_ == 0) {
            unread = std::exchange(oldest_, nullptr);
            last_ = nullptr;
        }
    }
    FreeChain(unread);
}

SampleView::SampleView(const SampleList& list) : list_(list) {
    const KX::Core::InterruptLock lock;
    ++list.readers_;
    first_ = list.first_;
    last_ = list.last_;
    triggerTime_ = list.triggerTime_;
}

}  // namespace Trace
