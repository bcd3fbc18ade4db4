#pragma once

#include "focus/FocusReader.h"
#include "python/ReadingResult.h"

#include <functional>
#include <optional>
#include <pybind11/pybind11.h>

namespace pysparvel
{

// What the command line's options say, from Python's arguments: `star` an (x, y) pair or
// None, the optics both numbers or both None, in the command line's ranges. Raises TypeError
// or ValueError with the command line's reason.
struct ReadArguments
{
    focus::ReadOptions options;
    std::optional<autofocus::OpticsScale> optics;
};
ReadArguments ParseReadArguments(const pybind11::object &star, const pybind11::object &pixelSize,
                                 const pybind11::object &focalRatio);

// The report on a numpy array, read as sparvel-focus reads a file with its pixels. The array
// is converted with the GIL held, and measured without it.
focuscli::FileReport ReportOnArray(const pybind11::object &image,
                                   const focus::ReadOptions &options);

// A file read exactly as the command line reads it. A file that cannot be read raises
// OSError (FileNotFoundError, IsADirectoryError) with the command line's reason, after
// `unreadable` (when set) has seen its report.
focuscli::FileReport
ReportOnPath(const pybind11::object &path, const focus::ReadOptions &options,
             const std::function<void(focuscli::FileReport &)> &unreadable = {});

} // namespace pysparvel
