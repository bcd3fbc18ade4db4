#pragma once

#include "autofocus/AutofocusOptions.h"
#include "devices/DeviceSession.h"
#include "focus/DefaultTolerance.h"
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "reading/LiveReading.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

namespace live
{

// The server and the devices the user picked; no focuser is an empty id. An id is what the
// server knows the device by: an INDI device's name, an Alpaca device's number.
struct DeviceChoice
{
    devices::DeviceBackend backend = devices::DeviceBackend::Indi;
    QString server;
    QString camera;
    QString focuser;

    // What the focuser's measured backlash is remembered by: an INDI focuser's name is its
    // own; an Alpaca focuser's number is only the server's.
    QString FocuserKey() const;
};

// Reading the camera's frames: exposing them, or listening while another program does.
struct CameraReadingRequest
{
    DeviceChoice devices;
    std::optional<double> exposureSeconds; // empty: listen
    bool readFields = false;               // every star of each frame too, and the sensor's map
};

// The closed loop, as the window offers it: the exposure, range, backlash and tolerance from
// the panel, the slope and the spike's angle from earlier runs; the loop's own defaults for
// the rest. The worker adds only its stop flag.
struct CameraAutofocusRequest
{
    DeviceChoice devices;
    autofocus::AutofocusOptions loop;
};

// One device in a picker: the id it is asked for by, and what the list shows.
struct PickableDevice
{
    QString id;
    QString label;
};

// What a server offers, once it has answered.
struct ServerDevices
{
    QString server; // host:port
    QList<PickableDevice> cameras;
    QList<PickableDevice> focusers;
};

// One camera frame read: the reading as the window shows every other, and where it came from.
struct CameraReading
{
    reading::LiveReading live;
    int frame = 0; // counted from 1 in each run
    std::optional<int> position;
};

// One camera frame read as a field: every star and the sensor's map over them.
struct CameraField
{
    int frame = 0;
    std::optional<int> position;
    int width = 0, height = 0;
    field::FieldReading stars;
    field::FieldMap map;
};

} // namespace live

Q_DECLARE_METATYPE(live::CameraField)
Q_DECLARE_METATYPE(live::CameraReadingRequest)
Q_DECLARE_METATYPE(live::CameraAutofocusRequest)
Q_DECLARE_METATYPE(live::ServerDevices)
Q_DECLARE_METATYPE(live::CameraReading)
