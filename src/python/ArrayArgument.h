#pragma once

#include "python/ArrayFrame.h"

#include <pybind11/numpy.h>

namespace pysparvel
{

// The numpy array given as an image, described without copying it. Raises TypeError for
// anything but an array of a pixel type that cameras and files give; the shape is checked
// later, with the frame's other checks. The view is valid while `image` lives.
ArrayView ArrayArgument(const pybind11::object &image);

} // namespace pysparvel
