#include "sim/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/kernel/service.h"

namespace fs = std::filesystem;

namespace sim {
namespace {

constexpr uint32_t kBusyCallsWhenCyclic = 2;

uint16_t status_of(int host_error) {
    switch (host_error) {
        case 0: return kFileOk;
        case ENOENT: return kFileErrorMissing;
        case EEXIST: return kFileErrorExists;
        default: return kFileErrorIo;
    }
}

/// Runs an operation of the host, which returns 0 or sets errno, on a name.
template <typename Operation>
uint16_t on_path(const char* device, const char* name, Operation operation) {
    const auto path = service<Files>().resolve(device, name);
    if (!path) return kFileErrorPath;
    return operation(path->c_str()) == 0 ? kFileOk : status_of(errno);
}

template <typename Block, typename Transfer>
uint16_t transfer_all(const Block& block, Transfer transfer) {
    const auto descriptor = service<Files>().descriptor(block.ident);
    if (!descriptor) return kFileNotOpen;
    const ssize_t done = transfer(*descriptor, block.data, block.length, block.offset);
    return done == static_cast<ssize_t>(block.length) ? kFileOk : kFileErrorIo;
}

}  // namespace

Files::~Files() {
    for (const auto& [ident, descriptor] : open_) ::close(descriptor);
    std::error_code ignored;
    for (const fs::path& directory : temporary_) fs::remove_all(directory, ignored);
}

fs::path Files::add_device(const std::string& device) {
    std::string directory = fs::temp_directory_path() / "file-device-XXXXXX";
    if (::mkdtemp(directory.data()) == nullptr) throw std::system_error(errno, std::generic_category(), directory);
    temporary_.emplace_back(directory);
    add_device(device, directory);
    return directory;
}

void Files::add_device(const std::string& device, const fs::path& directory) {
    fs::create_directories(directory);
    devices_[device] = fs::absolute(directory);
}

std::optional<std::string> Files::read(std::string_view device, std::string_view name) const {
    std::ifstream file(devices_.at(std::string(device)) / name, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

void Files::write(std::string_view device, std::string_view name, std::string_view content) const {
    const fs::path path = devices_.at(std::string(device)) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> Files::list(std::string_view device) const {
    const fs::path& root = devices_.at(std::string(device));
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        names.push_back(entry.path().lexically_relative(root).string() + (entry.is_directory() ? "/" : ""));
    }
    std::ranges::sort(names);
    return names;
}

std::optional<fs::path> Files::resolve(const char* device, const char* name) const {
    if (device == nullptr || name == nullptr) return std::nullopt;
    const auto root = devices_.find(device);
    const fs::path relative = fs::path(name).lexically_normal();
    if (root == devices_.end() || relative.empty() || relative.is_absolute()) return std::nullopt;
    if (*relative.begin() == ".." || relative == ".") return std::nullopt;
    return root->second / relative;
}

void Files::run(const char* function, FileBlock& block, const std::function<uint16_t()>& operation) const {
    const uint32_t busy_calls = std::max(busy_calls_, in_cyclic_context() ? kBusyCallsWhenCyclic : 0);
    if (block.enable && block.progress < busy_calls) {
        // Counted under a name of its own, so that the calls of `function` are its operations.
        platform_call("busy file block");
        ++block.progress;
        block.status = kFileBusy;
        return;
    }
    const bool fails = call_fails(function);
    block.progress = 0;
    if (!block.enable) {
        block.status = kFileErrorDisabled;
    } else {
        block.status = fails ? kFileErrorIo : operation();
    }
}

uint16_t Files::open(const char* device, const char* name, int flags, FileIdent& ident) {
    ident = 0;
    return on_path(device, name, [&](const char* path) {
        const int descriptor = ::open(path, flags | O_CLOEXEC, 0666);
        if (descriptor < 0) return -1;
        ident = ++last_ident_;
        open_[ident] = descriptor;
        return 0;
    });
}

uint16_t Files::close(FileIdent ident) {
    const auto file = open_.extract(ident);
    if (!file) return kFileNotOpen;
    return ::close(file.mapped()) == 0 ? kFileOk : kFileErrorIo;
}

std::optional<int> Files::descriptor(FileIdent ident) const {
    const auto file = open_.find(ident);
    return file != open_.end() ? std::optional(file->second) : std::nullopt;
}

extern "C" {

void FileCreate(FileCreateBlock* block) {
    Files& files = service<Files>();
    files.run(__func__, *block,
              [&] { return files.open(block->device, block->file, O_RDWR | O_CREAT | O_EXCL, block->ident); });
}

void FileOpen(FileOpenBlock* block) {
    Files& files = service<Files>();
    files.run(__func__, *block, [&] {
        const int flags = block->mode == FileMode::Read ? O_RDONLY : O_RDWR;
        const uint16_t status = files.open(block->device, block->file, flags, block->ident);
        if (const auto descriptor = files.descriptor(block->ident)) {
            block->length = static_cast<uint32_t>(::lseek(*descriptor, 0, SEEK_END));
        }
        return status;
    });
}

void FileRead(FileReadBlock* block) {
    service<Files>().run(__func__, *block, [block] { return transfer_all(*block, ::pread); });
}

void FileWrite(FileWriteBlock* block) {
    service<Files>().run(__func__, *block, [block] { return transfer_all(*block, ::pwrite); });
}

void FileClose(FileCloseBlock* block) {
    Files& files = service<Files>();
    files.run(__func__, *block, [&] { return files.close(block->ident); });
}

void FileCopy(FileCopyBlock* block) {
    const Files& files = service<Files>();
    files.run(__func__, *block, [&] {
        const auto source = files.resolve(block->source_device, block->source_file);
        const auto target = files.resolve(block->target_device, block->target_file);
        if (!source || !target) return kFileErrorPath;
        std::error_code error;
        fs::copy_file(*source, *target, fs::copy_options::overwrite_existing, error);
        return status_of(error.value());
    });
}

void FileDelete(FileDeleteBlock* block) {
    service<Files>().run(__func__, *block, [block] { return on_path(block->device, block->file, ::unlink); });
}

void DirCreate(DirBlock* block) {
    service<Files>().run(__func__, *block, [block] {
        return on_path(block->device, block->directory, [](const char* path) { return ::mkdir(path, 0777); });
    });
}

void DirDeleteEx(DirBlock* block) {
    const Files& files = service<Files>();
    files.run(__func__, *block, [&] {
        const auto path = files.resolve(block->device, block->directory);
        if (!path) return kFileErrorPath;
        std::error_code error;
        if (!fs::is_directory(*path, error)) return kFileErrorMissing;
        fs::remove_all(*path, error);
        return status_of(error.value());
    });
}

}  // extern "C"

}  // namespace sim
