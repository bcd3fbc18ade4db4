#pragma once

#include "focus/FocusImage.h"

#include <QByteArray>
#include <cstdint>
#include <string>

namespace devices
{

// The largest frame the camera can send, from its own cameraxsize and cameraysize: every size
// a reply claims is checked against it before anything is allocated.
struct SensorSize
{
    int width = 0;
    int height = 0;
};

// A camera's image as the reader wants it, or why there is none. `deviceError` is an error
// the camera itself reported (its ErrorNumber and ErrorMessage); otherwise `problem` says
// what was wrong with the reply.
struct DecodedImage
{
    focus::FocusImage image;
    std::string problem;
    int deviceError = 0;
    bool ok() const { return problem.empty() && deviceError == 0; }
};

// Alpaca's two forms of a camera's image: the binary ImageBytes reply (a 44-byte header of
// eleven little-endian int32, then the elements from DataStart) and the JSON imagearray.
// Both hold the array indexed [x][y] (the last index fastest), with colour as a third index
// [x][y][plane]; colour becomes luminance with the weights image files use.
class AlpacaImage
{
  public:
    static constexpr int kHeaderBytes = 44;

    static DecodedImage fromImageBytes(const QByteArray &reply, SensorSize sensor);
    static DecodedImage fromJson(const QByteArray &reply, SensorSize sensor);

    // The most bytes either form of a frame of this sensor can take: a reply that grows beyond
    // it is cut off rather than held in memory.
    static std::int64_t largestImageBytes(SensorSize sensor);
    static std::int64_t largestJson(SensorSize sensor);
};

} // namespace devices
