// demo OUT_FOLDER [SCENE...]: plays the scenes, or the named ones, and lists the files that they leave.
#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/scene.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

std::vector<const Scene*>& scenes() {
    static std::vector<const Scene*> all;
    return all;
}

void play(const Scene& scene, const fs::path& out) {
    std::printf("\n%s\n", scene.title);
    const fs::path folder = out / scene.name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    scene.play(fs::absolute(folder));

    const std::set<fs::path> paths{fs::recursive_directory_iterator(folder), {}};
    for (const fs::path& path : paths) {
        if (fs::is_regular_file(path)) say("-> %s (%ju bytes)", path.c_str(), fs::file_size(path));
    }
    if (paths.empty()) fs::remove(folder);
}

void play_all(const fs::path& out, const std::set<std::string>& chosen) {
    for (const std::string& name : chosen) {
        const auto has_name = [&](const Scene* scene) { return scene->name == name; };
        if (std::ranges::none_of(scenes(), has_name)) throw std::invalid_argument("there is no scene " + name);
    }
    std::ranges::stable_sort(scenes(), {}, &Scene::order);
    for (const Scene* scene : scenes()) {
        if (chosen.empty() || chosen.contains(scene->name)) play(*scene, out);
    }
}

}  // namespace

Scene::Scene(int order, const char* name, const char* title, Play play)
    : order(order), name(name), title(title), play(play) {
    scenes().push_back(this);
}

void say(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::fputs("  ", stdout);
    std::vprintf(format, arguments);
    std::fputs("\n", stdout);
    va_end(arguments);
}

void expect(bool condition, const char* expectation) {
    if (!condition) throw std::runtime_error(std::string("expected that ") + expectation);
}

}  // namespace demo

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("Usage: demo OUT_FOLDER [SCENE...]\n", stderr);
        return 2;
    }
    // As a program that hosts the modules would: the files that they leave must not change with it.
    std::setlocale(LC_ALL, "");
    try {
        demo::play_all(argv[1], {argv + 2, argv + argc});
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "The demo failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
