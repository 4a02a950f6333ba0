// Answers text requests at once or through the idle task.
#include "drive/services/texts/message_text.h"

#include <atomic>
#include <cstddef>

#include "drive/core/runtime/idle_handlers.h"
#include "drive/core/support/text.h"
#include "drive/tables/message_composer.h"

namespace krx {
namespace {

std::span<char> buffer_of(const NcTextRequest& request) {
    return {request.buffer, request.buffer_size};
}

/// The application polls lines and status from its own task, so they change together, and after the text.
void publish(NcTextRequest& request, MessageResult result) {
    static_assert(offsetof(NcTextRequest, lines) == offsetof(MessageResult, lines) &&
                  offsetof(NcTextRequest, status) == offsetof(MessageResult, status));
    std::atomic_thread_fence(std::memory_order_release);
    store_le(&request, result);
}

NcTextStatus check_buffer(const NcTextRequest& request) {
    if (request.buffer == nullptr) return NcTextStatus::NoBuffer;
    return request.buffer_size < NcTextRequest::kMinBufferSize ? NcTextStatus::BufferTooSmall : NcTextStatus::Ok;
}

MessageResult compose(const nc_list& manager, const NcMsgBlock& block) {
    // A request without a snapshot may have changed while it waited for the idle task.
    const NcTextRequest request = block.text;
    if (const NcTextStatus status = check_buffer(request); status != NcTextStatus::Ok) return {.status = status};
    return compose_message(manager.text_tables, {.record = request.record != nullptr ? *request.record : block.record,
                                                 .table = text_in(request.table),
                                                 .buffer = buffer_of(request),
                                                 .columns = request.columns,
                                                 .format = request.format});
}

}  // namespace

void message_text(const nc_list& manager, NcMsgBlock& request) {
    publish(request.text, compose(manager, request));
}

void handle_message_text(const nc_list& manager, NcMsgBlock& request, const NcMsgBlock* snapshot) {
    publish(request.text, compose(manager, snapshot != nullptr ? *snapshot : request));
}

bool accept_text_request(NcTextRequest& request) {
    const NcTextStatus status = check_buffer(request);
    publish(request, {.status = status});
    return status == NcTextStatus::Ok;
}

void post_text_request(const nc_list& manager, NcMsgBlock& request, NcMsgBlock* snapshot) {
    NcTextRequest& text = request.text;
    if (manager.tasks.idle_fifo == 0) {
        publish(text, refuse_message(buffer_of(text), "NcIdleTask ID zero: Text not possible"));
    } else if (const RtkStatus result = manager.post({IdleCode::MessageText, &request, snapshot}); result != RTK_OK) {
        publish(text, refuse_message(buffer_of(text), "NcIdleTask message error: %u", static_cast<unsigned>(result)));
    }
}

void message_text_export(nc_list* manager, NcMsgBlock* request, NcTextMode mode) {
    NcTextRequest& text = request->text;
    if (!accept_text_request(text)) return;
    switch (mode) {
        case NcTextMode::AtOnce: return message_text(*manager, *request);
        case NcTextMode::InIdleTask: return post_text_request(*manager, *request, nullptr);
    }
    publish(text, refuse_message(buffer_of(text), "Invalid mode: %u", static_cast<unsigned>(mode)));
}

}  // namespace krx
