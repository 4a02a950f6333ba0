#include "sim/services/host_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

namespace sim {
namespace {

std::string read_to_end(int descriptor) {
    std::string text;
    std::array<char, 4096> buffer{};
    for (ssize_t length = 0; (length = ::read(descriptor, buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), length);
    }
    return text;
}

}  // namespace

std::optional<std::string> run_host_program(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // Not our own environment: that points to the libraries of the emulated processor.
    std::string path = "PATH=/usr/local/bin:/usr/bin:/bin";
    const std::array<char*, 2> environment{path.data(), nullptr};

    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0) return std::nullopt;
    const auto [from_child, to_parent] = pipe;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_parent, STDOUT_FILENO);
    pid_t child = 0;
    const bool started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environment.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_parent);
    std::string output = read_to_end(from_child);
    ::close(from_child);

    int status = 0;
    if (!started || ::waitpid(child, &status, 0) != child || status != 0) return std::nullopt;
    return output;
}

}  // namespace sim
