// A file that is written from start to end through the platform's file blocks. Not for a cyclic context.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "trace/support/Status.h"
#include "trace/support/System.h"

namespace KX::Core {

/// What a file block's status means to the library.
constexpr Status StatusOf(const FileBlock& block) {
    if (block.status == kFileOk) return TRC_OK;
    return block.status == kFileBusy ? TRC_PENDING : OsFailure(block.status);
}

/// Repeats a file operation for as long as it answers TRC_PENDING.
Status UntilDone(std::invocable auto operation) {
    constexpr uint32_t RetryUsecs = 400;
    for (;;) {
        const Status status = operation();
        if (status != TRC_PENDING) return status;
        SleepUsecs(RetryUsecs);
    }
}

/// Enables a file block whose inputs are set and runs it to its end.
template <std::derived_from<FileBlock> Block>
Status RunFileBlock(void (*function)(Block*), Block& block) {
    block.enable = true;
    return UntilDone([&] {
        function(&block);
        return StatusOf(block);
    });
}

class DevBase {
public:
    DevBase(const char* device, const char* file) : device_(device), file_(file) {}
    virtual ~DevBase() = default;
    DevBase(const DevBase&) = delete;
    DevBase& operator=(const DevBase&) = delete;

    const char* deviceName() const { return device_.c_str(); }
    const char* fileName() const { return file_.c_str(); }

private:
    std::string device_;
    std::string file_;
};

/// Belongs to one task. An operation that answers TRC_PENDING is called again, with the same arguments.
class DevFile : public DevBase {
public:
    static constexpr unsigned DefaultBufferSize = 0;

    /// Writes are not buffered, whatever `bufferSize`.
    DevFile(const char* device, const char* file, [[maybe_unused]] unsigned bufferSize) : DevBase(device, file) {}
    /// Closes a file that is still open, and waits for that.
    ~DevFile() override;

    Status create();
    /// Appends. `written` may be null.
    Status write(const void* data, unsigned length, unsigned* written);
    Status __close();

    /// Waits for the outcome.
    static Status DeleteFile(const char* device, const char* file);

private:
    enum class State { NotOpened, Open, Closing, Closed };

    State state_ = State::NotOpened;
    FileIdent ident_ = 0;
    uint32_t offset_ = 0;

    // A busy block has to be called again as the same instance.
    FileCreateBlock create_{};
    FileWriteBlock write_{};
    FileCloseBlock close_{};
};

}  // namespace KX::Core
