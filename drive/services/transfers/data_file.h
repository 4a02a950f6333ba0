// Reads and writes files through the file library. For the idle task and the diagnostics task: every call blocks.
// A failure sets the number of `status` and, where the number has one, its information; success leaves it alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "drive/core/model/nc_list.h"
#include "drive/core/support/bytes.h"
#include "drive/services/transfers/data_module.h"

namespace krx {

/// The file is called name, date, suffix. A name of more than 127 characters in all is refused.
struct FileName {
    std::string_view device;
    std::string_view name;
    std::string_view suffix;
    bool with_date = false;
};

/// An open file. Dropping it closes it; only `nc_file_close` tells whether that worked.
class DataFile {
public:
    DataFile(const FileFunctions& functions, FileIdent ident) : functions_(&functions), ident_(ident) {}
    DataFile(DataFile&& other) noexcept : functions_(other.functions_), ident_(std::exchange(other.ident_, 0)) {}
    DataFile& operator=(DataFile&& other) noexcept {
        std::swap(functions_, other.functions_);
        std::swap(ident_, other.ident_);
        return *this;
    }
    ~DataFile();

    [[nodiscard]] bool nc_file_read(uint32_t offset, MutableBytes data, err_rec& status) const;
    [[nodiscard]] bool nc_file_write(uint32_t offset, Bytes data, err_rec& status) const;
    [[nodiscard]] bool nc_file_close(err_rec& status);

private:
    const FileFunctions* functions_;
    FileIdent ident_;
};

/// Creates an empty file in place of any of that name.
[[nodiscard]] std::optional<DataFile> nc_file_create_new_file(const nc_list& manager, const FileName& name,
                                                              err_rec& status);

/// Creates a file that holds both parts, and closes it.
[[nodiscard]] bool nc_file_create(const nc_list& manager, const FileName& name, Bytes part1, Bytes part2,
                                  err_rec& status);

/// A whole file, in module memory.
[[nodiscard]] std::optional<ModuleMemory> nc_file_load(const nc_list& manager, const FileName& name, err_rec& status);

/// Writes a file from its start, collecting small pieces so that the file system sees few large writes.
class FileWriter {
public:
    static constexpr size_t kStagingSize = 20000;

    /// `staging` must outlive the writer. When it is empty, each piece is written at once.
    FileWriter(DataFile file, MutableBytes staging) : file_(std::move(file)), staging_(staging) {}

    [[nodiscard]] bool nc_file_write_buffered(Bytes piece, err_rec& status);

    /// Writes what is still collected and closes the file. A writer that is dropped closes it without writing.
    [[nodiscard]] bool finish(err_rec& status);

private:
    [[nodiscard]] bool append(Bytes data, err_rec& status);
    [[nodiscard]] bool flush(err_rec& status);

    DataFile file_;
    MutableBytes staging_;
    size_t fill_ = 0;
    uint32_t offset_ = 0;
};

}  // namespace krx
