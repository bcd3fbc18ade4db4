#pragma once

#include "focus/FocusImage.h"
#include "focus/FocusReading.h"

#include <QPoint>
#include <memory>

namespace reading
{

// The part of a frame around the star that the window shows: its pixels as read, where it lies
// in the frame, and the reading of the whole frame (in the frame's coordinates), so that the
// fitted spikes can be drawn over it.
struct StarCrop
{
    focus::FocusImage image;
    QPoint origin; // of the crop in the frame
    focus::FocusReading reading;
};

// A square of `side` frame pixels (smaller where the frame is) about the spikes' crossing, or
// the star when there is no crossing, or the frame's middle when there is neither; the square
// stays inside the frame. Pixels to be ignored keep their mark.
std::shared_ptr<const StarCrop> CropAroundStar(const focus::FocusImage &frame,
                                               const focus::FocusReading &reading, int side = 256);

// A smaller square of the crop about the same place, for a closer look; the same crop when
// `side` is not smaller.
std::shared_ptr<const StarCrop> Narrowed(const std::shared_ptr<const StarCrop> &crop, int side);

} // namespace reading
