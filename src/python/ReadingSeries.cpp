#include "python/ReadingSeries.h"

#include "python/FrameReads.h"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace pysparvel
{

ReadingResult ReadingSeries::follow(focuscli::FileReport report, bool fromFile,
                                    const std::optional<autofocus::OpticsScale> &optics)
{
    const std::optional<std::string> afresh = continuity_.follow(report.reading);
    // The defocus after the branch is chosen, so that its sign is the error's.
    ReadingResult result = MakeReadingResult(std::move(report), fromFile, optics);
    result.signAfresh = afresh;
    return result;
}

ReadingResult ReadingSeries::read(const py::object &image, const py::object &star,
                                  const py::object &pixelSize, const py::object &focalRatio)
{
    const ReadArguments arguments = ParseReadArguments(star, pixelSize, focalRatio);
    return follow(ReportOnArray(image, arguments.options), false, arguments.optics);
}

ReadingResult ReadingSeries::readFile(const py::object &path, const py::object &star,
                                      const py::object &pixelSize, const py::object &focalRatio)
{
    const ReadArguments arguments = ParseReadArguments(star, pixelSize, focalRatio);
    // A file that cannot be read counts towards losing the star, as on the command line.
    const auto unreadable = [this](focuscli::FileReport &report)
    {
        continuity_.follow(report.reading);
    };
    return follow(ReportOnPath(path, arguments.options, unreadable), true, arguments.optics);
}

void BindSeries(py::module_ &module)
{
    py::class_<ReadingSeries>(module, "Series",
                              "One telescope's frames read in order, as sparvel-focus --series "
                              "reads files: the central spike's angle is kept continuous, so "
                              "that the focus error keeps its sign when the pattern turns "
                              "through 0/180 degrees (phi_central may then leave [0, 180)).")
        .def(py::init<>())
        .def("read", &ReadingSeries::read, py::arg("image"), py::arg("star") = py::none(),
             py::kw_only(), py::arg("pixel_size") = py::none(), py::arg("focal_ratio") = py::none(),
             "The next frame, as sparvel.read reads it.")
        .def("read_file", &ReadingSeries::readFile, py::arg("path"), py::arg("star") = py::none(),
             py::kw_only(), py::arg("pixel_size") = py::none(), py::arg("focal_ratio") = py::none(),
             "The next frame from a file, as sparvel.read_file reads it.")
        .def("reset", &ReadingSeries::reset,
             "Forgets the last angle: the next reading keeps the reader's own.");
}

} // namespace pysparvel
