#include "python/ArrayFrame.h"

#include "focus/Luminance.h"
#include "imagefiles/FrameChecks.h"

#include <algorithm>
#include <cstring>

namespace pysparvel
{

namespace
{

std::string ShapeText(const std::vector<std::int64_t> &shape)
{
    std::string text = "(";
    for (std::size_t i = 0; i < shape.size(); ++i)
        text += (i ? ", " : "") + std::to_string(shape[i]);
    return text + (shape.size() == 1 ? ",)" : ")");
}

// One value at a byte address that need not be aligned, in either byte order.
template <typename T> double Load(const unsigned char *at, bool swapBytes)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, at, sizeof(T));
    if (swapBytes)
        std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return static_cast<double>(value);
}

// As the file readers do: the value (or the colour's luminance) as a double, then as a float.
template <typename T> void Fill(const ArrayView &array, focus::FocusImage &image)
{
    const bool colour = array.shape.size() == 3;
    const std::int64_t rowStep = array.strides[0];
    const std::int64_t columnStep = array.strides[1];
    const std::int64_t channelStep = colour ? array.strides[2] : 0;
    const bool swap = array.swapBytes;
    for (int y = 0; y < image.height; ++y)
    {
        const unsigned char *row = array.data + y * rowStep;
        float *out = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x)
        {
            const unsigned char *pixel = row + x * columnStep;
            if (!colour)
            {
                out[x] = static_cast<float>(Load<T>(pixel, swap));
                continue;
            }
            out[x] = static_cast<float>(focus::Luminance(Load<T>(pixel, swap),
                                                         Load<T>(pixel + channelStep, swap),
                                                         Load<T>(pixel + 2 * channelStep, swap)));
        }
    }
}

void FillAny(const ArrayView &array, focus::FocusImage &image)
{
    switch (array.type)
    {
    case PixelType::UInt8:
        return Fill<std::uint8_t>(array, image);
    case PixelType::UInt16:
        return Fill<std::uint16_t>(array, image);
    case PixelType::Int16:
        return Fill<std::int16_t>(array, image);
    case PixelType::Int32:
        return Fill<std::int32_t>(array, image);
    case PixelType::Float32:
        return Fill<float>(array, image);
    case PixelType::Float64:
        return Fill<double>(array, image);
    }
}

ArrayFrame Failure(std::string reason, bool badShape)
{
    ArrayFrame frame;
    frame.error = std::move(reason);
    frame.badShape = badShape;
    return frame;
}

} // namespace

std::string CheckArrayShape(const std::vector<std::int64_t> &shape)
{
    const std::string wanted = "a grey image of shape (height, width) or a colour one of shape "
                               "(height, width, 3 or 4) is wanted; got shape " +
                               ShapeText(shape);
    if (shape.size() != 2 && shape.size() != 3)
        return wanted;
    if (shape.size() == 3 && shape[2] != 3 && shape[2] != 4)
        return wanted + (shape[0] == 3 || shape[0] == 4 ? " (the channels go last)" : "");
    return imagefiles::CheckFrameSize(shape[1], shape[0]);
}

ArrayFrame FrameFromArray(const ArrayView &array)
{
    if (array.strides.size() != array.shape.size())
        return Failure("the array's strides do not match its shape", true);
    if (std::string problem = CheckArrayShape(array.shape); !problem.empty())
        return Failure(problem, true);
    ArrayFrame frame;
    frame.image =
        focus::FocusImage(static_cast<int>(array.shape[1]), static_cast<int>(array.shape[0]));
    FillAny(array, frame.image);
    if (std::string problem = imagefiles::SetAsideNonFinitePixels(frame.image); !problem.empty())
        return Failure(problem, false);
    return frame;
}

} // namespace pysparvel
