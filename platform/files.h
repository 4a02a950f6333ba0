// The function blocks of the file library. A block starts zeroed; the caller sets its inputs and `enable`, and calls
// it again, with the same instance, for as long as `status` is kFileBusy. Names are relative to a file device.
#pragma once

#include <cstdint>

using FileIdent = uint32_t;  ///< 0 is no file.

inline constexpr uint16_t kFileOk = 0;
inline constexpr uint16_t kFileBusy = 65535;
/// FileClose: the ident is not that of an open file.
inline constexpr uint16_t kFileNotOpen = 20721;

/// What every block has.
struct FileBlock {
    bool enable;
    uint16_t status;    ///< kFileOk, kFileBusy or the number of a failure.
    uint32_t progress;  ///< The library's own.
};

/// Makes an empty file and opens it for reading and writing. Fails when the file exists.
struct FileCreateBlock : FileBlock {
    const char* device;
    const char* file;
    FileIdent ident;  ///< Out.
};

enum class FileMode : uint8_t { Read = 0, ReadWrite = 1 };

struct FileOpenBlock : FileBlock {
    const char* device;
    const char* file;
    FileMode mode;
    FileIdent ident;  ///< Out.
    uint32_t length;  ///< Out: of the file.
};

/// Fails when the file has fewer than `length` bytes from `offset` on.
struct FileReadBlock : FileBlock {
    FileIdent ident;
    uint32_t offset;
    void* data;
    uint32_t length;
};

struct FileWriteBlock : FileBlock {
    FileIdent ident;
    uint32_t offset;
    const void* data;
    uint32_t length;
};

struct FileCloseBlock : FileBlock {
    FileIdent ident;
};

/// Replaces the target when it exists.
struct FileCopyBlock : FileBlock {
    const char* source_device;
    const char* source_file;
    const char* target_device;
    const char* target_file;
};

struct FileDeleteBlock : FileBlock {
    const char* device;
    const char* file;
};

/// DirCreate makes one directory, whose parent must exist. DirDeleteEx deletes one with all that it holds.
struct DirBlock : FileBlock {
    const char* device;
    const char* directory;
};

extern "C" {
void FileCreate(FileCreateBlock* block);
void FileOpen(FileOpenBlock* block);
void FileRead(FileReadBlock* block);
void FileWrite(FileWriteBlock* block);
void FileClose(FileCloseBlock* block);
void FileCopy(FileCopyBlock* block);
void FileDelete(FileDeleteBlock* block);
void DirCreate(DirBlock* block);
void DirDeleteEx(DirBlock* block);
}
