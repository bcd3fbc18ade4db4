#pragma once

#include "autofocus/DefocusUnits.h"
#include "field/FieldMap.h"
#include "field/FieldReader.h"

#include <QJsonObject>
#include <optional>
#include <string>

namespace focuscli
{

// One frame's field map as the command line gives it: every star, the plane, and the optics
// that turn its pixels into micrometres when they are known.
struct FieldReport
{
    std::string file;
    std::string error; // the file could not be read
    field::FieldReading reading;
    field::FieldMap map;
    std::optional<autofocus::OpticsScale> scale;

    std::string message() const; // why there is no map; empty when there is one
};

QJsonObject FieldReportJson(const FieldReport &report);
// In words, for people: the shared angle, the stars read, and the map's centre and corners.
std::string FieldReportText(const FieldReport &report);

} // namespace focuscli
