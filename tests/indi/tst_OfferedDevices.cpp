#include "devices/OfferedDevices.h"

#include <QTest>

using devices::ClientState;
using devices::DevicesByRole;
using devices::PropertySnapshot;

namespace
{
// A device as the server describes it: DRIVER_INFO's interface bits ("" for none given)
// and the properties it has defined so far.
void Offer(ClientState &state, const std::string &device, const std::string &interface,
           std::initializer_list<const char *> properties)
{
    state.devices.insert(device);
    if (!interface.empty())
    {
        PropertySnapshot info;
        info.texts["DRIVER_INTERFACE"] = interface;
        state.properties[{device, "DRIVER_INFO"}] = info;
    }
    for (const char *name : properties)
        state.properties[{device, name}] = PropertySnapshot{};
}

QStringList Names(const std::vector<std::string> &names)
{
    QStringList list;
    for (const auto &name : names)
        list << QString::fromStdString(name);
    return list;
}
} // namespace

class OfferedDevicesTest : public QObject
{
    Q_OBJECT

  private slots:
    void sortsDevicesByWhatTheyCanBeUsedAs();
};

// The interface bits say it before a device is connected (its CCD_EXPOSURE comes only then);
// drivers that give no bits are known by their properties; mounts and the like are neither.
void OfferedDevicesTest::sortsDevicesByWhatTheyCanBeUsedAs()
{
    ClientState state;
    Offer(state, "CCD Simulator", "6", {"CONNECTION"});             // CCD | guider, not connected
    Offer(state, "Focuser Simulator", "8", {"CONNECTION"});         // focuser, not connected
    Offer(state, "Old Camera", "", {"CONNECTION", "CCD_EXPOSURE"}); // no interface bits
    Offer(state, "Old Focuser", "0", {"ABS_FOCUS_POSITION"});
    Offer(state, "Camera With Focuser", "10", {}); // CCD | focuser
    Offer(state, "Telescope Simulator", "5", {"EQUATORIAL_EOD_COORD"});
    Offer(state, "Filter Wheel", "16", {"FILTER_SLOT"});

    const devices::OfferedDevices offered = DevicesByRole(state);
    QCOMPARE(Names(offered.cameras),
             QStringList({"CCD Simulator", "Camera With Focuser", "Old Camera"}));
    QCOMPARE(Names(offered.focusers),
             QStringList({"Camera With Focuser", "Focuser Simulator", "Old Focuser"}));

    QVERIFY(DevicesByRole(ClientState{}).cameras.empty());
}

QTEST_GUILESS_MAIN(OfferedDevicesTest)
#include "tst_OfferedDevices.moc"
