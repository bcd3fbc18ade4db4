#include "python/FrameReads.h"

#include "focuscli/ReadingJudge.h"
#include "imagefiles/ImageFileReader.h"
#include "python/ArrayArgument.h"

#include <QByteArray>
#include <QFile>
#include <cmath>
#include <mutex>
#include <sstream>
#include <utility>

namespace py = pybind11;

namespace pysparvel
{

namespace
{

std::string Repr(const py::handle &value)
{
    return py::repr(value).cast<std::string>();
}

// A real number, not a truth value or text that could pass for one.
bool IsNumber(const py::handle &value)
{
    return !py::isinstance<py::bool_>(value) && !py::isinstance<py::str>(value) &&
           !py::isinstance<py::bytes>(value) && PyNumber_Check(value.ptr()) &&
           !PyComplex_Check(value.ptr());
}

std::string NumberText(double value)
{
    std::ostringstream text;
    text << value;
    return text.str();
}

std::optional<focus::ImagePoint> StarFrom(const py::object &star)
{
    if (star.is_none())
        return std::nullopt;
    const std::string wanted = "star wants (x, y) in pixels, such as (512, 384); got " + Repr(star);
    if (!py::isinstance<py::sequence>(star) || py::isinstance<py::str>(star) || py::len(star) != 2)
        throw py::type_error(wanted);
    const auto pair = py::reinterpret_borrow<py::sequence>(star);
    double xy[2];
    for (int i = 0; i < 2; ++i)
    {
        const py::object item = pair[static_cast<py::size_t>(i)];
        if (!IsNumber(item))
            throw py::type_error(wanted);
        xy[i] = item.cast<double>();
        if (!std::isfinite(xy[i]))
            throw py::value_error(wanted);
    }
    return focus::ImagePoint{xy[0], xy[1]};
}

// A number from `low` to `high`, as the command line's --pixel-size and --focal-ratio take.
std::optional<double> NumberFrom(const py::object &value, const char *name, double low, double high)
{
    if (value.is_none())
        return std::nullopt;
    const std::string wanted = std::string(name) + " wants a number from " + NumberText(low) +
                               " to " + NumberText(high) + "; got " + Repr(value);
    if (!IsNumber(value))
        throw py::type_error(wanted);
    const double number = py::float_(value).cast<double>();
    if (!std::isfinite(number) || number < low || number > high)
        throw py::value_error(wanted);
    return number;
}

// cfitsio and the image plugins keep state of their own between calls; files are read one at
// a time, as the command line reads them, and measured in parallel.
std::mutex &FileReadLock()
{
    static std::mutex lock;
    return lock;
}

[[noreturn]] void RaiseUnreadable(const std::string &shown, const std::string &reason)
{
    PyObject *type = PyExc_OSError;
    if (reason == "no such file")
        type = PyExc_FileNotFoundError;
    else if (reason.starts_with("is a directory"))
        type = PyExc_IsADirectoryError;
    PyErr_SetString(type, ValidUtf8(shown + ": " + reason).c_str());
    throw py::error_already_set();
}

} // namespace

ReadArguments ParseReadArguments(const py::object &star, const py::object &pixelSize,
                                 const py::object &focalRatio)
{
    ReadArguments arguments;
    arguments.options.starHint = StarFrom(star);
    const std::optional<double> pixel = NumberFrom(pixelSize, "pixel_size", 0.1, 100);
    const std::optional<double> ratio = NumberFrom(focalRatio, "focal_ratio", 0.5, 100);
    if (pixel.has_value() != ratio.has_value())
        throw py::value_error("the defocus in micrometres needs both pixel_size and focal_ratio");
    if (pixel)
        arguments.optics = autofocus::OpticsScaleFrom({}, pixel, ratio);
    return arguments;
}

focuscli::FileReport ReportOnArray(const py::object &image, const focus::ReadOptions &options)
{
    const ArrayView view = ArrayArgument(image);
    ArrayFrame frame = FrameFromArray(view);
    if (!frame.ok())
        throw py::value_error(frame.error);
    focus::FocusReading reading;
    {
        py::gil_scoped_release released;
        reading = focus::ReadFocus(frame.image, options);
    }
    return focuscli::ReportOnReading("", reading);
}

focuscli::FileReport ReportOnPath(const py::object &path, const focus::ReadOptions &options,
                                  const std::function<void(focuscli::FileReport &)> &unreadable)
{
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    const std::string bytes = encoded;
    const QString name = QFile::decodeName(QByteArray(bytes.data(), qsizetype(bytes.size())));
    focuscli::FileReport report;
    {
        py::gil_scoped_release released;
        std::unique_lock<std::mutex> oneFile(FileReadLock());
        // The command line's own path from file to report; only the measuring runs unlocked.
        const auto measure =
            [&oneFile](const focus::FocusImage &image, const focus::ReadOptions &readOptions)
        {
            oneFile.unlock();
            return focus::ReadFocus(image, readOptions);
        };
        report = focuscli::ReportOnFile(name, options, measure, {});
    }
    if (report.status == focuscli::FileStatus::Unreadable)
    {
        if (unreadable)
            unreadable(report);
        RaiseUnreadable(report.file, report.message);
    }
    return report;
}

} // namespace pysparvel
