// Drives the file library's function blocks.
#include "drive/services/transfers/data_file.h"

#include <algorithm>

#include "drive/services/transfers/date_stamps.h"
#include "drive/services/transfers/transfer_status.h"
#include "platform/kernel.h"

namespace krx {
namespace {

// Applies to the device and to the composed file name separately, so each may have 127 characters.
constexpr size_t kPathMax = 127;

/// Calls a block until it is no longer busy, and returns its status.
template <typename Block>
uint16_t run(void (*function)(Block*), Block& block) {
    block.enable = true;
    // The same block object is passed on every call, because the library keeps its progress in it.
    // The loop ends only when the status is something other than busy.
    for (function(&block); block.status == kFileBusy; function(&block)) RtkSleepTaskUsec(0);
    return block.status;
}

// Owns the text that the library's blocks point into, so it must live until their run has ended.
struct Path {
    FixedText<kPathMax> device;
    FixedText<kPathMax> file;
};

bool can_reach(const FileFunctions& functions, const FileName& name, err_rec& status) {
    if (!functions.available) return set_error(status, NcErrorNumber::FileFunctionsMissing);
    return !name.device.empty() || set_error(status, NcErrorNumber::FileDeviceMissing);
}

/// Nothing when it does not fit: a name that was cut would be another file's.
std::optional<Path> compose(const FileName& name) {
    // The date is read anew on each call, so two calls for one dated name can give different
    // files. A caller that needs the same file twice must keep the result.
    Path path;
    const bool fits = path.device.append(name.device) && path.file.append(name.name) &&
                      (!name.with_date || path.file.append(nc_file_date_time_string(nc_get_date_time()).view())) &&
                      path.file.append(name.suffix);
    return fits ? std::optional(path) : std::nullopt;
}

struct OpenedFile {
    DataFile file;
    uint32_t length;
};

// Leaves no error, because the callers judge a failure differently: for delete_if_present it means
// that there is nothing to delete, for nc_file_load it is FileOpenFailed.
std::optional<OpenedFile> open_for_reading(const FileFunctions& functions, const Path& path) {
    FileOpenBlock block{{}, path.device.c_str(), path.file.c_str(), FileMode::Read};
    if (run(functions.FileOpen, block) != kFileOk) return std::nullopt;
    return OpenedFile{DataFile(functions, block.ident), block.length};
}

// Opening serves as the test for existence. The file is closed again before the delete, and a
// failed close stops the replacement.
bool delete_if_present(const FileFunctions& functions, const Path& path, err_rec& status) {
    auto existing = open_for_reading(functions, path);
    if (!existing) return true;
    if (!existing->file.nc_file_close(status)) return false;
    FileDeleteBlock block{{}, path.device.c_str(), path.file.c_str()};
    return succeeded(run(functions.FileDelete, block), NcErrorNumber::FileDeleteFailed, status);
}

}  // namespace

DataFile::~DataFile() {
    err_rec unreported;
    // An ident of 0 marks a file that was moved from or already closed. An error found here has no
    // one to go to and is dropped.
    if (ident_ != 0) static_cast<void>(nc_file_close(unreported));
}

bool DataFile::nc_file_read(uint32_t offset, MutableBytes data, err_rec& status) const {
    FileReadBlock block{{}, ident_, offset, data.data(), data.size()};
    // An empty read succeeds without a call to the library, and an empty write below does the
    // same; FileWriter relies on that when it flushes nothing.
    if (data.empty() || run(functions_->FileRead, block) == kFileOk) return true;
    return set_error(status, NcErrorNumber::FileReadFailed);
}

bool DataFile::nc_file_write(uint32_t offset, Bytes data, err_rec& status) const {
    FileWriteBlock block{{}, ident_, offset, data.data(), data.size()};
    return data.empty() || succeeded(run(functions_->FileWrite, block), NcErrorNumber::FileWriteFailed, status);
}

bool DataFile::nc_file_close(err_rec& status) {
    // The ident is cleared before the call, so the destructor does not try again after a failed
    // close.
    FileCloseBlock block{{}, std::exchange(ident_, 0)};
    return succeeded(run(functions_->FileClose, block), NcErrorNumber::FileCloseFailed, status);
}

std::optional<DataFile> nc_file_create_new_file(const nc_list& manager, const FileName& name, err_rec& status) {
    const FileFunctions& functions = manager.files;
    if (!can_reach(functions, name, status)) return std::nullopt;
    if (name.name.empty()) return fail(status, NcErrorNumber::DataObjectNameMissing);
    // Composed once and used for both delete and create, so a dated name cannot change between the
    // two.
    const auto path = compose(name);
    if (!path) return fail(status, NcErrorNumber::FileCreateFailed);
    if (!delete_if_present(functions, *path, status)) return std::nullopt;

    FileCreateBlock block{{}, path->device.c_str(), path->file.c_str()};
    if (!succeeded(run(functions.FileCreate, block), NcErrorNumber::FileCreateFailed, status)) return std::nullopt;
    // The file keeps a pointer to the manager's function table, so the manager must outlive it.
    return DataFile(functions, block.ident);
}

bool nc_file_create(const nc_list& manager, const FileName& name, Bytes part1, Bytes part2, err_rec& status) {
    auto file = nc_file_create_new_file(manager, name, status);
    // Part 2 starts where part 1 ends: after 88 bytes it is written at offset 88. When a step
    // fails, `file` is closed on return and what was written stays.
    return file && file->nc_file_write(0, part1, status) && file->nc_file_write(part1.size(), part2, status) &&
           file->nc_file_close(status);
}

std::optional<ModuleMemory> nc_file_load(const nc_list& manager, const FileName& name, err_rec& status) {
    if (!can_reach(manager.files, name, status)) return std::nullopt;
    const auto path = compose(name);
    // A name that is too long and a file that does not open both end in FileOpenFailed.
    auto opened = path ? open_for_reading(manager.files, *path) : std::nullopt;
    if (!opened) return fail(status, NcErrorNumber::FileOpenFailed);

    auto content = ModuleMemory::allocate(opened->length, status);
    const bool loaded =
        content && opened->file.nc_file_read(0, content->bytes(), status) && opened->file.nc_file_close(status);
    return loaded ? std::move(content) : std::nullopt;
}

bool FileWriter::nc_file_write_buffered(Bytes piece, err_rec& status) {
    // With 20000 bytes of staging and 19900 filled, a piece of 240 does not fit into the remaining
    // 100: the 19900 are written, and the piece is collected from position 0. A piece larger than
    // the whole staging area goes straight to the file, but only after the flush, which keeps the
    // bytes in order. `fill_` stays within the staging size, so the difference cannot wrap.
    if (piece.size() > staging_.size() - fill_ && !flush(status)) return false;
    if (piece.size() > staging_.size()) return append(piece, status);
    std::ranges::copy(piece, staging_.subspan(fill_).begin());
    fill_ += piece.size();
    return true;
}

bool FileWriter::finish(err_rec& status) {
    if (flush(status)) return file_.nc_file_close(status);
    // The failed write is the error to report.
    const DataFile closed_here = std::move(file_);
    return false;
}

bool FileWriter::append(Bytes data, err_rec& status) {
    // The write gets the old position while `offset_` moves on: 240 bytes at 20000 leave it at
    // 20240. It advances even if the write fails, so a writer cannot be continued after an error.
    return file_.nc_file_write(std::exchange(offset_, offset_ + data.size()), data, status);
}

bool FileWriter::flush(err_rec& status) {
    return append(staging_.first(std::exchange(fill_, 0)), status);
}

}  // namespace krx
