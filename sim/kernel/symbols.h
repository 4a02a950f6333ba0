// What modules find when they look up a function or a system setting by name.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace sim {

/// Every function that platform/ declares and the program defines is there from the start. Names are plain: the leading
/// underscore of sysSymFindByName is not part of them.
class Symbols {
public:
    /// Adds a function, or puts it in the place of the platform's own.
    template <typename Function>
    void publish(const std::string& name, Function* function) {
        published_[name] = reinterpret_cast<void*>(function);
    }

    /// Makes a function absent, as on an older system, and present again.
    void hide(const std::string& name) { hidden_.insert(name); }
    void reveal(const std::string& name) { hidden_.erase(name); }

    /// Null when there is none.
    void* find(const std::string& name) const;

private:
    std::map<std::string, void*> published_;
    std::set<std::string> hidden_;
};

/// The answers of YTRegDirectGetLong, by path. Holds the output displacements of the task classes from the start.
struct SystemSettings {
    SystemSettings();

    std::map<std::string, int32_t> values;
};

}  // namespace sim
