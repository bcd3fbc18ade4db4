#pragma once

#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "field/FieldSeries.h"
#include "field/TiltPlate.h"

#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace field
{

// What the map's picture shows: the stars, the fitted plane (when there is one) and, for a
// series with a tilt plate, the screws with their turns.
struct PictureContent
{
    int width = 0, height = 0; // the frame's
    std::vector<StarReading> stars;
    FieldMap map;
    std::vector<ScrewTurn> screws;
    std::optional<TiltPlate> plate;
    std::optional<SensorScale> sensor; // tells which colour is which side of focus
};

// The stars as dots coloured by signed focus error, the plane's contours, the corners' numbers
// and the screws' turns. Text needs a QGuiApplication: without one, a null image.
QImage DrawFieldPicture(const PictureContent &content);

// Draws and writes it as PNG; empty when written, else the reason.
std::string WriteFieldPicture(const PictureContent &content, const QString &path);

// The picture as PNG bytes; empty when it cannot be drawn.
std::string FieldPicturePng(const PictureContent &content);

} // namespace field
