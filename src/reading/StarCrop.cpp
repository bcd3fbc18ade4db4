#include "reading/StarCrop.h"

#include <algorithm>
#include <cmath>

namespace reading
{

namespace
{
focus::ImagePoint CentreOf(const focus::FocusImage &frame, const focus::FocusReading &reading)
{
    if (reading.ok())
        return reading.crossing;
    if (reading.status != focus::ReadingStatus::NoStar)
        return reading.star;
    return {frame.width / 2.0, frame.height / 2.0};
}

// The start of a run of `length` about `centre`, kept inside [0, size).
int StartInside(double centre, int length, int size)
{
    const int start = static_cast<int>(std::lround(centre - length / 2.0));
    return std::clamp(start, 0, std::max(0, size - length));
}
} // namespace

std::shared_ptr<const StarCrop> CropAroundStar(const focus::FocusImage &frame,
                                               const focus::FocusReading &reading, int side)
{
    auto crop = std::make_shared<StarCrop>();
    crop->reading = reading;
    const int width = std::clamp(side, 0, frame.width);
    const int height = std::clamp(side, 0, frame.height);
    if (width == 0 || height == 0)
        return crop;
    const focus::ImagePoint centre = CentreOf(frame, reading);
    const int x0 = StartInside(std::isfinite(centre.x) ? centre.x : 0.0, width, frame.width);
    const int y0 = StartInside(std::isfinite(centre.y) ? centre.y : 0.0, height, frame.height);
    crop->origin = QPoint(x0, y0);
    crop->image = focus::FocusImage(width, height);
    const bool masked = !frame.ignore.empty();
    if (masked)
        crop->image.ignore.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            crop->image.at(x, y) = frame.at(x0 + x, y0 + y);
            if (masked)
                crop->image.ignore[static_cast<std::size_t>(y) * width + x] =
                    frame.ignored(x0 + x, y0 + y) ? 1 : 0;
        }
    return crop;
}

std::shared_ptr<const StarCrop> Narrowed(const std::shared_ptr<const StarCrop> &crop, int side)
{
    if (!crop || (side >= crop->image.width && side >= crop->image.height))
        return crop;
    // The reading in the crop's coordinates finds the same place; the result is put back in
    // the frame's.
    focus::FocusReading local = crop->reading;
    for (focus::ImagePoint *p : {&local.star, &local.crossing})
    {
        p->x -= crop->origin.x();
        p->y -= crop->origin.y();
    }
    auto narrowed = std::const_pointer_cast<StarCrop>(CropAroundStar(crop->image, local, side));
    narrowed->origin += crop->origin;
    narrowed->reading = crop->reading;
    return narrowed;
}

} // namespace reading
