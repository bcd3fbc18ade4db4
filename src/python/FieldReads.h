#pragma once

#include <pybind11/pybind11.h>

namespace pysparvel
{

// sparvel.read_field: every star of a frame given as a numpy array and the sensor's focus plane
// fitted to them, as the dict of `sparvel-focus --field --json`'s line for a file with these
// pixels (without "file"). pixel_size and focal_ratio add the micrometres.
pybind11::dict ReadFieldOfArray(const pybind11::object &image, const pybind11::object &pixelSize,
                                const pybind11::object &focalRatio);

} // namespace pysparvel
