/*
 * Drives the platform's file blocks, one step per call, through a state that allows one create,
 * then writes, then the close. While a block is busy the state and the offset stay as they are, so
 * that repeating the call continues the same operation.
 */
#include "trace/support/DevFile.h"

#include <tuple>

namespace KX::Core {

DevFile::~DevFile() {
    // A file that was never opened ends the wait at once with TRC_E_NOT_OPEN.
    std::ignore = UntilDone([this] { return __close(); });
}

Status DevFile::create() {
    if (state_ != State::NotOpened) return TRC_E_WRONG_STATE;
    create_.enable = true;
    create_.device = deviceName();
    create_.file = fileName();
    FileCreate(&create_);
    if (create_.status == kFileOk) {
        state_ = State::Open;
        ident_ = create_.ident;
    }
    return StatusOf(create_);
}

Status DevFile::write(const void* data, unsigned length, unsigned* written) {
    if (state_ != State::Open) return TRC_E_WRONG_STATE;
    if (data == nullptr) return TRC_E_NULL_DATA;
    if (length == 0) return TRC_E_ZERO_LENGTH;
    write_.enable = true;
    write_.ident = ident_;
    write_.offset = offset_;
    write_.data = data;
    write_.length = length;
    FileWrite(&write_);
    if (write_.status == kFileOk) {
        // Moves only on success: writes of 100 and 50 bytes go to offsets 0 and 100.
        offset_ += length;
        if (written != nullptr) *written = length;
    }
    return StatusOf(write_);
}

Status DevFile::__close() {
    if (ident_ == 0) {
        state_ = State::Closed;
        return TRC_E_NOT_OPEN;
    }
    // Bars further writes, even while the close is pending or after it has failed.
    state_ = State::Closing;
    close_.enable = true;
    close_.ident = ident_;
    FileClose(&close_);
    if (close_.status == kFileOk || close_.status == kFileNotOpen) {
        state_ = State::Closed;
        ident_ = 0;
    }
    return StatusOf(close_);
}

Status DevFile::DeleteFile(const char* device, const char* file) {
    FileDeleteBlock block{};
    block.device = device;
    block.file = file;
    return RunFileBlock(FileDelete, block);
}

}  // namespace KX::Core
