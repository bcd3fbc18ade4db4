#include "python/FieldReads.h"

#include "autofocus/DefocusUnits.h"
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "focuscli/FieldReport.h"
#include "python/ArrayArgument.h"
#include "python/ArrayFrame.h"
#include "python/FrameReads.h"
#include "python/ReadingObject.h"

namespace py = pybind11;

namespace pysparvel
{

py::dict ReadFieldOfArray(const py::object &image, const py::object &pixelSize,
                          const py::object &focalRatio)
{
    // The same checks of the optics as read() makes; the star hint has no meaning here.
    const ReadArguments arguments = ParseReadArguments(py::none(), pixelSize, focalRatio);
    const ArrayView view = ArrayArgument(image);
    ArrayFrame frame = FrameFromArray(view);
    if (!frame.ok())
        throw py::value_error(frame.error);
    focuscli::FieldReport report;
    report.width = frame.image.width;
    report.height = frame.image.height;
    {
        py::gil_scoped_release released;
        report.reading = field::ReadField(frame.image);
        report.map = field::FitFieldMap(report.reading.stars, report.width, report.height);
    }
    report.scale = arguments.optics;
    if (arguments.optics)
        report.pixelSizeMicrons = py::cast<double>(pixelSize);
    QJsonObject object = focuscli::FieldReportJson(report);
    object.remove("file");
    return FromJson(object);
}

} // namespace pysparvel
