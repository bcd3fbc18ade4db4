#pragma once

#include "autofocus/DefocusUnits.h"
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "field/FieldSeries.h"
#include "field/MaskTurnCheck.h"
#include "field/TiltPlate.h"

#include <QJsonObject>
#include <optional>
#include <string>
#include <vector>

namespace focuscli
{

// One frame's field map as the command line gives it: every star, the plane, and the optics
// that turn its pixels into micrometres when they are known.
struct FieldReport
{
    std::string file;
    std::string error; // the file could not be read
    int width = 0, height = 0;
    field::FieldReading reading;
    field::FieldMap map;
    std::optional<autofocus::OpticsScale> scale;
    std::optional<double> pixelSizeMicrons; // from the options or the header, alone
    std::optional<double> focuserPosition;

    std::string message() const; // why there is no map; empty when there is one
};

// What a series of frames of one field gives: one map at the first frame's position, the px
// per step, which side of focus the sensor is and, with a tilt plate, the screws' turns.
struct FieldSeriesReport
{
    int frames = 0;
    field::SeriesMap series;
    double theta = 0.0;
    std::optional<autofocus::OpticsScale> scale;
    std::optional<field::SensorScale> sensor;
    std::string why;                       // why no side of focus or no turns
    std::vector<field::ScrewTurn> screws;  // in the order given
    std::vector<field::StarReading> stars; // every frame's, each moved to the first position
    int width = 0, height = 0;
    std::string message() const;
};

// Frames of one pointing compared with frames of it with the mask turned by 180 degrees.
struct FieldMaskCheckReport
{
    int frames = 0, turnedFrames = 0;
    field::MaskTurnCheck check;
    double theta = 0.0;
    std::optional<autofocus::OpticsScale> scale;
};

QJsonObject FieldReportJson(const FieldReport &report);
QJsonObject FieldMaskCheckJson(const FieldMaskCheckReport &report);
std::string FieldMaskCheckText(const FieldMaskCheckReport &report);
QJsonObject FieldSeriesJson(const FieldSeriesReport &report);
// In words, for people: the shared angle, the stars read, and the map's centre and corners.
std::string FieldReportText(const FieldReport &report);
std::string FieldSeriesText(const FieldSeriesReport &report);

} // namespace focuscli
