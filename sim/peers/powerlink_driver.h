// The POWERLINK driver behind the functions of platform/powerlink.h: `service<PowerlinkDriver>()`.
#pragma once

#include <map>
#include <memory>

#include "sim/peers/channel_variables.h"
#include "sim/peers/hardware_tree.h"
#include "sim/peers/network.h"

namespace sim {

class PowerlinkDriver {
public:
    struct Channel {
        std::string name;
        uint32_t mode;
        Network* network;
        uint8_t node;
        uint8_t service;
        bool open;
    };

    /// Bus numbers count from 1, in the order of the calls.
    Network& add_network(NetworkDesign design);
    size_t network_count() const { return networks_.size(); }
    /// `index` counts from 0, and is also that of the network's input image.
    Network& network(size_t index = 0) const { return *networks_.at(index); }

    /// Results in place of an action's work; pl::kNotImplemented makes an older driver.
    std::map<pl::Action, pl::Status> action_results;
    /// The same for plAcycOpen and plCECreate, by the name that they are given.
    std::map<std::string, pl::Status> name_results;

    ChannelVariables variables;
    /// In the order of their first opening.
    std::vector<Channel> channels;
    HardwareTree& tree = service<HardwareTree>();

    // ---- The platform functions ----

    pl::Status create_variable(const char* name, void* memory, int8_t task_class, uint32_t& handle);
    uint32_t state(uint32_t ident);
    pl::Status action(uint32_t ident, pl::Action action, std::span<uint8_t> record);
    pl::Status open(const char* name, uint32_t mode, uint32_t& handle);
    /// Null for anything but the handle of an open channel.
    Channel* channel(uint32_t handle);
    pl::Status write(uint32_t handle, wire::View telegram);
    pl::Status read(uint32_t handle, std::span<uint8_t> buffer, uint32_t& received);
    pl::Status node_info(const char* station, pl::NodeInfo& info) const;

private:
    /// What a name or an ident stands for. Node 0 is the interface itself.
    struct Place {
        Network* network = nullptr;
        uint8_t node = 0;
        std::string_view suffix{};  ///< What is left of a name.

        Station* station() const { return network != nullptr ? network->find(node) : nullptr; }
    };

    Network* bus(uint32_t number) const;
    Place by_device_name(const char* name) const;
    Place by_ident(uint32_t ident) const;
    pl::Status resolve(const char* name, ChannelVariables::Variable& variable);
    pl::Status find_ident(pl::NameQuery& query) const;
    pl::Status find_entry(pl::PdoQuery& query) const;
    pl::Status find_object(pl::PdoQuery& query) const;
    pl::Status node_action(Network& network, uint8_t node, pl::Action action, std::span<uint8_t> record);

    std::vector<std::unique_ptr<Network>> networks_;
};

}  // namespace sim
