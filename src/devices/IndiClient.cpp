#include "devices/IndiClient.h"

#include "devices/IndiLogFilter.h"

#include <basedevice.h>
#include <indiproperty.h>
#include <indipropertynumber.h>
#include <indipropertyswitch.h>

namespace devices
{

namespace
{

// Frames not taken yet are kept, the oldest dropped: a reader that fell behind wants the
// newest frames, and memory stays bounded.
constexpr std::size_t kMaxQueuedBlobs = 4;

void CopyNumbers(const INDI::Property &property, PropertySnapshot &snapshot)
{
    for (const auto &element : *property.getNumber())
        snapshot.numbers[element.getName()] = {element.getValue(), element.getMin(),
                                               element.getMax()};
}

void CopySwitches(const INDI::Property &property, PropertySnapshot &snapshot)
{
    for (const auto &element : *property.getSwitch())
        snapshot.switches[element.getName()] = element.getState() == ISS_ON;
}

void CopyTexts(const INDI::Property &property, PropertySnapshot &snapshot)
{
    for (const auto &element : *property.getText())
        snapshot.texts[element.getName()] = element.getText() ? element.getText() : "";
}

} // namespace

IndiClient::~IndiClient()
{
    close();
}

std::string IndiClient::open(const ServerAddress &address, std::chrono::milliseconds timeout)
{
    FilterLibindiLog();
    setServer(address.host.c_str(), static_cast<unsigned int>(address.port));
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    setConnectionTimeout(static_cast<uint32_t>(micro / 1'000'000),
                         static_cast<uint32_t>(micro % 1'000'000));
    if (!connectServer())
        return "cannot connect to the INDI server at " + address.text() +
               " (is indiserver running there?)";
    return {};
}

void IndiClient::close()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    if (isServerConnected())
    {
        std::lock_guard send(sendMutex_);
        disconnectServer();
    }
}

IndiClient::WaitEnd IndiClient::waitFor(const std::function<bool(const ClientState &)> &done,
                                        std::chrono::milliseconds timeout,
                                        const std::string &device)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (true)
    {
        if (done(state_))
            return WaitEnd::Done;
        if (state_.serverLost)
            return WaitEnd::ServerLost;
        if (!device.empty() && state_.departedDevices.count(device))
            return WaitEnd::DeviceLeft;
        if (stop_)
            return WaitEnd::Stopped;
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout)
            return done(state_) ? WaitEnd::Done : WaitEnd::TimedOut;
    }
}

bool IndiClient::holds(const std::function<bool(const ClientState &)> &test) const
{
    std::lock_guard lock(mutex_);
    return test(state_);
}

std::optional<PropertySnapshot> IndiClient::property(const std::string &device,
                                                     const std::string &name) const
{
    std::lock_guard lock(mutex_);
    const PropertySnapshot *snapshot = state_.find(device, name);
    if (!snapshot)
        return std::nullopt;
    return *snapshot;
}

std::set<std::string> IndiClient::deviceNames() const
{
    std::lock_guard lock(mutex_);
    return state_.devices;
}

std::uint64_t IndiClient::updatesOf(const std::string &device, const std::string &name) const
{
    std::lock_guard lock(mutex_);
    const PropertySnapshot *snapshot = state_.find(device, name);
    return snapshot ? snapshot->updates : 0;
}

void IndiClient::receiveBlobsFrom(const std::string &device)
{
    {
        std::lock_guard lock(mutex_);
        blobDevices_.insert(device);
    }
    std::lock_guard send(sendMutex_);
    setBLOBMode(B_ALSO, device.c_str(), nullptr);
}

std::optional<ReceivedBlob> IndiClient::takeBlob(const std::string &device)
{
    std::lock_guard lock(mutex_);
    for (auto it = state_.blobs.begin(); it != state_.blobs.end(); ++it)
    {
        if (it->device != device)
            continue;
        ReceivedBlob blob = std::move(*it);
        state_.blobs.erase(it);
        return blob;
    }
    return std::nullopt;
}

void IndiClient::dropBlobs(const std::string &device)
{
    std::lock_guard lock(mutex_);
    std::erase_if(state_.blobs, [&](const ReceivedBlob &blob) { return blob.device == device; });
}

void IndiClient::requestStop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

void IndiClient::clearStop()
{
    std::lock_guard lock(mutex_);
    stop_ = false;
}

bool IndiClient::stopRequested() const
{
    std::lock_guard lock(mutex_);
    return stop_;
}

void IndiClient::sendNumberValue(const std::string &device, const std::string &property,
                                 const std::string &element, double value)
{
    // A request of our own with just this element: libindi's by-name form writes the value
    // into its shared copy of the property and sends that, and its listening thread may
    // overwrite the value with the driver's next report in between (an exposure of 0 s, a
    // focuser sent back to where it is).
    INDI::PropertyNumber request(1);
    request.setDeviceName(device.c_str());
    request.setName(property.c_str());
    request[0].setName(element.c_str());
    request[0].setValue(value);
    std::lock_guard send(sendMutex_);
    sendNewNumber(request);
}

void IndiClient::sendSwitchOn(const std::string &device, const std::string &property,
                              const std::string &element)
{
    // As above: the one switch turned on, never the shared copy.
    INDI::PropertySwitch request(1);
    request.setDeviceName(device.c_str());
    request.setName(property.c_str());
    request[0].setName(element.c_str());
    request[0].setState(ISS_ON);
    std::lock_guard send(sendMutex_);
    sendNewSwitch(request);
}

void IndiClient::sendConnect(const std::string &device)
{
    std::lock_guard send(sendMutex_);
    connectDevice(device.c_str());
}

void IndiClient::newDevice(INDI::BaseDevice device)
{
    {
        std::lock_guard lock(mutex_);
        state_.devices.insert(device.getDeviceName());
        state_.departedDevices.erase(device.getDeviceName());
    }
    changed_.notify_all();
}

void IndiClient::removeDevice(INDI::BaseDevice device)
{
    {
        std::lock_guard lock(mutex_);
        const std::string name = device.getDeviceName();
        state_.devices.erase(name);
        state_.departedDevices.insert(name);
        std::erase_if(state_.properties,
                      [&](const auto &entry) { return entry.first.first == name; });
    }
    changed_.notify_all();
}

void IndiClient::newProperty(INDI::Property property)
{
    copyProperty(property);
    reenableBlobsOnConnect(property);
}

void IndiClient::updateProperty(INDI::Property property)
{
    if (property.getType() == INDI_BLOB)
        queueBlobs(property);
    else
        copyProperty(property);
    reenableBlobsOnConnect(property);
}

void IndiClient::removeProperty(INDI::Property property)
{
    {
        std::lock_guard lock(mutex_);
        state_.properties.erase({property.getDeviceName(), property.getName()});
    }
    changed_.notify_all();
}

void IndiClient::serverDisconnected(int)
{
    {
        std::lock_guard lock(mutex_);
        if (!closing_)
            state_.serverLost = true;
    }
    changed_.notify_all();
}

void IndiClient::copyProperty(const INDI::Property &property)
{
    PropertySnapshot snapshot;
    snapshot.state = property.getState();
    switch (property.getType())
    {
    case INDI_NUMBER:
        CopyNumbers(property, snapshot);
        break;
    case INDI_SWITCH:
        CopySwitches(property, snapshot);
        break;
    case INDI_TEXT:
        CopyTexts(property, snapshot);
        break;
    default:
        break;
    }
    {
        std::lock_guard lock(mutex_);
        PropertySnapshot &kept = state_.properties[{property.getDeviceName(), property.getName()}];
        snapshot.updates = kept.updates + 1;
        kept = std::move(snapshot);
    }
    changed_.notify_all();
}

void IndiClient::queueBlobs(const INDI::Property &property)
{
    const std::string device = property.getDeviceName();
    {
        std::lock_guard lock(mutex_);
        if (!blobDevices_.count(device))
            return;
    }
    for (const auto &element : *property.getBLOB())
    {
        if (element.getBlobLen() <= 0 || element.getBlob() == nullptr)
            continue;
        const char *bytes = static_cast<const char *>(element.getBlob());
        ReceivedBlob blob{device, element.getFormat() ? element.getFormat() : "",
                          std::vector<char>(bytes, bytes + element.getBlobLen())};
        std::lock_guard lock(mutex_);
        state_.blobs.push_back(std::move(blob));
        if (state_.blobs.size() > kMaxQueuedBlobs)
            state_.blobs.pop_front();
    }
    changed_.notify_all();
}

// A device that reconnects (its driver restarted, or another client cycled it) forgets the
// BLOB mode asked of it; asking again costs nothing.
void IndiClient::reenableBlobsOnConnect(const INDI::Property &property)
{
    if (property.getType() != INDI_SWITCH || !property.isNameMatch("CONNECTION"))
        return;
    const std::string device = property.getDeviceName();
    {
        std::lock_guard lock(mutex_);
        const PropertySnapshot *snapshot = state_.find(device, "CONNECTION");
        if (!blobDevices_.count(device) || !snapshot)
            return;
        const auto connect = snapshot->switches.find("CONNECT");
        if (connect == snapshot->switches.end() || !connect->second)
            return;
    }
    std::lock_guard send(sendMutex_);
    setBLOBMode(B_ALSO, device.c_str(), nullptr);
}

} // namespace devices
