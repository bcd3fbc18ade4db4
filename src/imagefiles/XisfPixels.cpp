#include "imagefiles/XisfPixels.h"

#include "focus/Luminance.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace imagefiles
{

namespace
{

template <typename T> double Sample(const char *at, bool swap)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, at, sizeof(T));
    if (swap)
        std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return static_cast<double>(value);
}

template <typename T>
void Convert(const XisfImageHeader &image, const char *samples, focus::FocusImage &frame)
{
    const std::size_t pixels = frame.pixels.size();
    const bool swap = image.bigEndian;
    // Planar: each channel's plane after the other; normal: a pixel's channels together.
    const std::size_t pixelStride = image.planar ? sizeof(T) : sizeof(T) * image.channels;
    const std::size_t channelStride = image.planar ? sizeof(T) * pixels : sizeof(T);
    for (std::size_t i = 0; i < pixels; ++i)
    {
        const char *at = samples + i * pixelStride;
        const double first = Sample<T>(at, swap);
        frame.pixels[i] = static_cast<float>(
            image.rgb ? focus::Luminance(first, Sample<T>(at + channelStride, swap),
                                         Sample<T>(at + 2 * channelStride, swap))
                      : first);
    }
}

} // namespace

focus::FocusImage XisfFrame(const XisfImageHeader &image, const QByteArray &samples)
{
    focus::FocusImage frame(static_cast<int>(image.width), static_cast<int>(image.height));
    const char *data = samples.constData();
    const XisfSampleFormat &format = image.sampleFormat;
    switch (format.type)
    {
    case XisfSampleType::Float:
        format.bytes == 4 ? Convert<float>(image, data, frame)
                          : Convert<double>(image, data, frame);
        break;
    case XisfSampleType::SignedInteger:
        if (format.bytes == 1)
            Convert<std::int8_t>(image, data, frame);
        else if (format.bytes == 2)
            Convert<std::int16_t>(image, data, frame);
        else
            Convert<std::int32_t>(image, data, frame);
        break;
    case XisfSampleType::UnsignedInteger:
        if (format.bytes == 1)
            Convert<std::uint8_t>(image, data, frame);
        else if (format.bytes == 2)
            Convert<std::uint16_t>(image, data, frame);
        else if (format.bytes == 4)
            Convert<std::uint32_t>(image, data, frame);
        else
            Convert<std::uint64_t>(image, data, frame);
        break;
    }
    return frame;
}

} // namespace imagefiles
