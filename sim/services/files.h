// The file library. A file device is a directory of the host, and no name leads out of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace sim {

/// The stand-in's own failure numbers.
inline constexpr uint16_t kFileErrorDisabled = 65534;  ///< The block was called without `enable`.
inline constexpr uint16_t kFileErrorPath = 901;        ///< No such device, or a name that is empty or leaves it.
inline constexpr uint16_t kFileErrorMissing = 902;
inline constexpr uint16_t kFileErrorExists = 903;
inline constexpr uint16_t kFileErrorIo = 904;  ///< Also the answer of a call that was made to fail.

class Files {
public:
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    ~Files();

    /// A device on a new temporary directory, which goes with the controller.
    std::filesystem::path add_device(const std::string& device);
    /// A device on this directory, which is created if need be and stays.
    void add_device(const std::string& device, const std::filesystem::path& directory);

    /// From now on every operation answers busy this many times first. In a cyclic context it does so at least twice.
    void set_busy_calls(uint32_t calls) { busy_calls_ = calls; }

    // For tests.

    /// Nothing when there is no such file.
    std::optional<std::string> read(std::string_view device, std::string_view name) const;
    void write(std::string_view device, std::string_view name, std::string_view content) const;
    /// Everything on the device, sorted; directories end in a slash.
    std::vector<std::string> list(std::string_view device) const;
    size_t open_files() const { return open_.size(); }

    // For the blocks.

    /// Where a name lies on the host; nothing for kFileErrorPath.
    std::optional<std::filesystem::path> resolve(const char* device, const char* name) const;
    /// One call of the block `function`: busy, made to fail, or with the status that `operation` returns.
    void run(const char* function, FileBlock& block, const std::function<uint16_t()>& operation) const;
    uint16_t open(const char* device, const char* name, int flags, FileIdent& ident);
    uint16_t close(FileIdent ident);
    /// The host's descriptor of an open file.
    std::optional<int> descriptor(FileIdent ident) const;

private:
    std::map<std::string, std::filesystem::path, std::less<>> devices_;
    std::vector<std::filesystem::path> temporary_;
    std::map<FileIdent, int> open_;
    FileIdent last_ident_ = 0;
    uint32_t busy_calls_ = 0;
};

}  // namespace sim
