#pragma once

#include <cstdint>
#include <deque>
#include <indiapi.h>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace devices
{

// Copies of what an INDI server said, taken on libindi's socket thread and read on others:
// nothing here points into libindi's own storage.
struct NumberElement
{
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

struct PropertySnapshot
{
    IPState state = IPS_IDLE;
    std::map<std::string, NumberElement> numbers;
    std::map<std::string, bool> switches; // element name: on
    std::map<std::string, std::string> texts;
    std::uint64_t updates = 0; // counts every definition and update, to tell a fresh answer
};

struct ReceivedBlob
{
    std::string device;
    std::string format; // ".fits", ".fits.fz", ...
    std::vector<char> bytes;
};

using PropertyKey = std::pair<std::string, std::string>; // device, property

struct ClientState
{
    std::set<std::string> devices;
    std::set<std::string> departedDevices; // were offered, then removed by the server
    std::map<PropertyKey, PropertySnapshot> properties;
    std::deque<ReceivedBlob> blobs;
    bool serverLost = false;

    const PropertySnapshot *find(const std::string &device, const std::string &property) const
    {
        const auto it = properties.find({device, property});
        return it == properties.end() ? nullptr : &it->second;
    }
};

} // namespace devices
