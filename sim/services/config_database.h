// The configuration database and its load notification. An open element is a copy, so what is not saved is lost.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/config_database.h"

namespace sim {

struct ConfigMember {
    std::string key;
    std::string type;                  ///< Empty for a group.
    std::optional<std::string> value;  ///< A group may have none.

    bool operator==(const ConfigMember&) const = default;
};

struct ConfigElement {
    std::string type;
    std::vector<ConfigMember> members;
    std::string version;
    std::string owner;

    /// Null when there is none.
    ConfigMember* find(const std::string& key);
};

}  // namespace sim

struct COSY {
    std::string full_name;
    sim::ConfigElement element;
};

struct YtNotification {
    const char* full_name;
};

namespace sim {

class ConfigDatabase {
public:
    /// What is stored, by full name. Changing it tells nobody.
    std::map<std::string, ConfigElement> elements;

    /// Tells the hooks, in the caller's task, that this element has been loaded, and returns their answers.
    std::vector<int32_t> announce_load(const char* full_name) const;

    size_t open_elements() const { return open_.size(); }
    size_t hooks() const { return hooks_.size(); }

    // For the platform functions.

    /// Null when there is no such element.
    COSY* open(const std::string& full_name);
    COSY* open(const std::string& full_name, ConfigElement element);
    /// The handle must be that of an open element.
    COSY& at(const COSY* handle);
    void close(const COSY* handle);
    YtHookHandle add_hook(uint32_t kind, YtHook function, void* context);
    void remove_hook(YtHookHandle hook);

private:
    struct Hook {
        uint32_t kind;
        YtHook function;
        void* context;
    };

    std::list<COSY> open_;
    std::map<YtHookHandle, Hook> hooks_;
    YtHookHandle last_hook_ = 0;
};

}  // namespace sim
