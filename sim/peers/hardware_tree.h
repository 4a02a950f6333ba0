// The controller's hardware tree, and the text files that it is dumped to.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "platform/hardware_tree.h"

struct hwtree::File {
    std::string path;
    std::string text;
};

namespace sim {

class HardwareTree {
public:
    struct Component {
        std::string type_name;  ///< Empty for the station itself.
        uint32_t kind = 0;
        uint32_t index = 0;
        std::map<std::string, std::string> attributes;  ///< Numbers in decimal.
    };

    /// Offers "fopen" and "fclose" by name.
    HardwareTree();

    /// By station name, in the order of their entry.
    std::map<std::string, std::vector<Component>> stations;
    /// The dumps that were closed, by path.
    std::map<std::string, std::string> files;
    std::list<hwtree::File> open_files;

    /// False for a station that was not prepared.
    bool enter(const std::string& station, const hwtree::Component& component);
    std::string text() const;
};

}  // namespace sim
