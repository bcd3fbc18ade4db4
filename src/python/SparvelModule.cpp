// `import sparvel`: the focus reading of sparvel-focus for numpy arrays and image files.
#include "python/FieldReads.h"
#include "python/FrameReads.h"
#include "python/ReadingObject.h"
#include "python/ReadingSeries.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;
using pysparvel::ReadingResult;

namespace
{

ReadingResult Read(const py::object &image, const py::object &star, const py::object &pixelSize,
                   const py::object &focalRatio)
{
    const pysparvel::ReadArguments arguments =
        pysparvel::ParseReadArguments(star, pixelSize, focalRatio);
    return pysparvel::MakeReadingResult(pysparvel::ReportOnArray(image, arguments.options), false,
                                        arguments.optics);
}

ReadingResult ReadFile(const py::object &path, const py::object &star, const py::object &pixelSize,
                       const py::object &focalRatio)
{
    const pysparvel::ReadArguments arguments =
        pysparvel::ParseReadArguments(star, pixelSize, focalRatio);
    return pysparvel::MakeReadingResult(pysparvel::ReportOnPath(path, arguments.options), true,
                                        arguments.optics);
}

} // namespace

PYBIND11_MODULE(sparvel, module)
{
    module.doc() = "The focus reading of a star seen through a Sparvel focusing mask, as "
                   "sparvel-focus gives it, for numpy arrays and image files.";
    module.attr("__version__") = SPARVEL_VERSION;
    pysparvel::BindReading(module);
    pysparvel::BindSeries(module);
    module.def("read", &Read, py::arg("image"), py::arg("star") = py::none(), py::kw_only(),
               py::arg("pixel_size") = py::none(), py::arg("focal_ratio") = py::none(),
               "Reads a frame from a numpy array: (height, width) grey or (height, width, 3 or "
               "4) colour, of uint8, uint16, int16, int32, float32 or float64, row 0 at the "
               "top. star=(x, y) looks for the star there first; pixel_size (micrometres) and "
               "focal_ratio give the defocus in micrometres. The same reading as "
               "sparvel-focus gives for a file with these pixels.");
    module.def("read_file", &ReadFile, py::arg("path"), py::arg("star") = py::none(), py::kw_only(),
               py::arg("pixel_size") = py::none(), py::arg("focal_ratio") = py::none(),
               "Reads a FITS, PNG, JPEG, TIFF or BMP file as sparvel-focus reads it; OSError "
               "when it cannot be read.");
    module.def("read_field", &pysparvel::ReadFieldOfArray, py::arg("image"), py::kw_only(),
               py::arg("pixel_size") = py::none(), py::arg("focal_ratio") = py::none(),
               "Reads every star of a frame (a numpy array as read() takes it) and fits the "
               "sensor's focus over them: a dict with the shared spike angle, each star's focus "
               "error, and the focus error at the centre and the four corners (or null and the "
               "reason in 'message'), as sparvel-focus --field --json gives it for a file.");
}
