// The demo is a row of scenes. Each lives in a file of its own and announces itself with one constant:
//
//     const demo::Scene scene{20, "record", "A PLC program records a signal", play};
#pragma once

#include <filesystem>

namespace demo {

struct Scene {
    /// Makes its own controller. `out` is an empty folder for the scene's files. An exception fails the demo.
    using Play = void (*)(const std::filesystem::path& out);

    /// Scenes play by rising `order`. `name` names the folder, and the scene on the command line.
    Scene(int order, const char* name, const char* title, Play play);

    int order;
    const char* name;
    const char* title;
    Play play;
};

/// Prints a line of the story.
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

/// Fails the demo unless things went as the story says.
void expect(bool condition, const char* expectation);

}  // namespace demo
