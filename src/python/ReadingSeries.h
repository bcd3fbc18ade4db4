#pragma once

#include "focus/SignContinuity.h"
#include "python/ReadingResult.h"

#include <pybind11/pybind11.h>

namespace pysparvel
{

// sparvel.Series: one telescope's frames in order, as sparvel-focus --series reads files.
// Each reading is put on the central spike's branch nearest the last, so that the focus
// error keeps its sign while the pattern turns through 0/180 degrees.
class ReadingSeries
{
  public:
    ReadingResult read(const pybind11::object &image, const pybind11::object &star,
                       const pybind11::object &pixelSize, const pybind11::object &focalRatio);
    ReadingResult readFile(const pybind11::object &path, const pybind11::object &star,
                           const pybind11::object &pixelSize, const pybind11::object &focalRatio);
    void reset() { continuity_.reset(); }

  private:
    ReadingResult follow(focuscli::FileReport report, bool fromFile,
                         const std::optional<autofocus::OpticsScale> &optics);

    focus::SignContinuity continuity_;
};

void BindSeries(pybind11::module_ &module);

} // namespace pysparvel
