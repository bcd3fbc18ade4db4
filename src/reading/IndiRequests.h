#pragma once

#include "reading/LiveReading.h"

#include <QMetaType>
#include <QString>
#include <optional>

namespace reading
{

// The server and the devices the user picked; no focuser is an empty name.
struct IndiDeviceChoice
{
    QString server;
    QString camera;
    QString focuser;
};

// Reading the camera's frames: exposing them, or listening while another program does.
struct IndiReadingRequest
{
    IndiDeviceChoice devices;
    std::optional<double> exposureSeconds; // empty: listen
};

// The closed loop, as the window offers it; the loop's own defaults for the rest.
struct IndiAutofocusRequest
{
    IndiDeviceChoice devices;
    double exposureSeconds = 2.0;
    int rangeSteps = 5000;
    std::optional<int> backlashSteps; // empty: the focuser's own above 0, else measured
    double tolerancePx = 0.1;
    std::optional<double> expectedStepsPerPixel; // from an earlier run
    std::optional<double> spikeAngle;            // whose normal the readings so far are along
};

// One camera frame read: the reading as the window shows every other, and where it came from.
struct CameraReading
{
    LiveReading live;
    int frame = 0; // counted from 1 in each run
    std::optional<int> position;
};

} // namespace reading

Q_DECLARE_METATYPE(reading::IndiReadingRequest)
Q_DECLARE_METATYPE(reading::IndiAutofocusRequest)
Q_DECLARE_METATYPE(reading::CameraReading)
