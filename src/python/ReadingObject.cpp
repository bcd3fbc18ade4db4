#include "python/ReadingObject.h"

#include "focuscli/ReportJson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cstdio>
#include <pybind11/stl.h>

namespace py = pybind11;

namespace pysparvel
{

namespace
{

const focus::FocusReading *Numbers(const ReadingResult &result)
{
    return result.report.hasReading() ? &result.report.reading : nullptr;
}

py::object Number(const ReadingResult &result, double focus::FocusReading::*field)
{
    const focus::FocusReading *r = Numbers(result);
    return r ? py::object(py::float_(r->*field)) : py::object(py::none());
}

py::object Pair(const ReadingResult &result, double first, double second)
{
    return Numbers(result) ? py::object(py::make_tuple(first, second)) : py::object(py::none());
}

py::object DefocusNumber(const ReadingResult &result, double autofocus::Defocus::*field)
{
    return result.defocus ? py::object(py::float_((*result.defocus).*field))
                          : py::object(py::none());
}

py::object Verdict(const ReadingResult &result)
{
    return result.defocus ? py::object(py::str(autofocus::VerdictName(result.defocus->verdict)))
                          : py::object(py::none());
}

std::string Repr(const ReadingResult &result)
{
    std::string text = "<sparvel.Reading " + ReadingTableText(result);
    if (result.defocus)
    {
        char defocus[96];
        std::snprintf(defocus, sizeof defocus, ", defocus %+.1f +- %.1f um (%s)",
                      result.defocus->microns, result.defocus->sigmaMicrons,
                      autofocus::VerdictName(result.defocus->verdict));
        text += defocus;
    }
    return text + ">";
}

} // namespace

py::object FromJson(const QJsonValue &value)
{
    switch (value.type())
    {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return py::none();
    case QJsonValue::Bool:
        return py::bool_(value.toBool());
    case QJsonValue::Double:
        return py::float_(value.toDouble());
    case QJsonValue::String:
        return py::str(value.toString().toStdString());
    case QJsonValue::Array:
    {
        py::list list;
        for (const QJsonValue &item : value.toArray())
            list.append(FromJson(item));
        return list;
    }
    case QJsonValue::Object:
    {
        py::dict dict;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            dict[py::str(it.key().toStdString())] = FromJson(it.value());
        return dict;
    }
    }
    return py::none();
}

py::dict ReadingDict(const ReadingResult &result)
{
    py::dict dict = FromJson(focuscli::ReportJsonObject(result.report));
    if (!result.fromFile)
        dict["file"] = py::none();
    if (result.optics)
    {
        dict["defocus_um"] = DefocusNumber(result, &autofocus::Defocus::microns);
        dict["defocus_sigma_um"] = DefocusNumber(result, &autofocus::Defocus::sigmaMicrons);
        dict["critical_zone_um"] = DefocusNumber(result, &autofocus::Defocus::criticalZoneMicrons);
        dict["verdict"] = Verdict(result);
    }
    return dict;
}

void BindReading(py::module_ &module)
{
    using R = ReadingResult;
    py::class_<R>(module, "Reading",
                  "One frame's reading: the fields of sparvel-focus's --json line. The numbers "
                  "are None unless status is 'ok'.")
        .def_property_readonly(
            "status", [](const R &r) { return focuscli::FileStatusWord(r.report.status); },
            "'ok', 'no_star', 'too_faint', 'no_pattern' or 'unreadable' (docs/readings.md).")
        .def_property_readonly(
            "reason", [](const R &r) { return record::ReasonCode(r.report.reason); },
            "Why there is no reading, as a code: 'none', 'spikes_too_faint', ... "
            "(docs/readings.md).")
        .def_property_readonly(
            "message", [](const R &r) { return r.report.message; },
            "Why there is no reading, in the command line's words; empty when there is one.")
        .def_property_readonly(
            "ok", [](const R &r) { return r.report.hasReading(); }, "Whether there is a reading.")
        .def_property_readonly(
            "file",
            [](const R &r)
            { return r.fromFile ? py::object(py::str(r.report.file)) : py::object(py::none()); },
            "The file read, or None for an array.")
        .def_property_readonly(
            "focus_error_px",
            [](const R &r) { return Number(r, &focus::FocusReading::focusError); },
            "The focus error in pixels: how far the central spike passes from the outer "
            "spikes' crossing, along its normal.")
        .def_property_readonly(
            "focus_error_sigma_px",
            [](const R &r) { return Number(r, &focus::FocusReading::focusErrorSigma); },
            "The focus error's standard deviation in pixels, from the frame's noise.")
        .def_property_readonly(
            "phi_central", [](const R &r) { return Number(r, &focus::FocusReading::phiCentral); },
            "The central spike's angle in degrees, from +x towards +y (y down).")
        .def_property_readonly(
            "phi_outer",
            [](const R &r)
            { return Pair(r, r.report.reading.phiOuter[0], r.report.reading.phiOuter[1]); },
            "The outer spikes' angles in degrees.")
        .def_property_readonly(
            "theta", [](const R &r) { return Number(r, &focus::FocusReading::theta); },
            "Half the angle between the outer spikes, in degrees.")
        .def_property_readonly(
            "star_xy",
            [](const R &r) { return Pair(r, r.report.reading.star.x, r.report.reading.star.y); },
            "The star's centre (x, y) in pixels from the top-left corner.")
        .def_property_readonly(
            "crossing_xy",
            [](const R &r)
            { return Pair(r, r.report.reading.crossing.x, r.report.reading.crossing.y); },
            "Where the outer spikes cross, (x, y) in pixels.")
        .def_property_readonly(
            "defocus_um", [](const R &r) { return DefocusNumber(r, &autofocus::Defocus::microns); },
            "The defocus at the focal plane in micrometres (pixel_size and focal_ratio given), "
            "its sign the focus error's.")
        .def_property_readonly(
            "defocus_sigma_um",
            [](const R &r) { return DefocusNumber(r, &autofocus::Defocus::sigmaMicrons); },
            "The defocus's standard deviation in micrometres.")
        .def_property_readonly(
            "critical_zone_um",
            [](const R &r) { return DefocusNumber(r, &autofocus::Defocus::criticalZoneMicrons); },
            "The whole critical focus zone, 4.88 lambda N^2, in micrometres.")
        .def_property_readonly(
            "verdict", [](const R &r) { return Verdict(r); },
            "'in_focus', 'out_of_focus' or 'cannot_tell' (sigma included), with the optics.")
        .def_property_readonly(
            "sign_afresh", [](const R &r) { return r.signAfresh; },
            "In a Series: why the sign started afresh at this frame, else None.")
        // The record's other fields (docs/readings.md), by the names as_dict gives them.
        .def(
            "__getattr__",
            [](const R &r, const std::string &name) -> py::object
            {
                py::dict fields = ReadingDict(r);
                if (!fields.contains(name))
                    throw py::attribute_error("'sparvel.Reading' has no field '" + name + "'");
                return fields[py::str(name)];
            },
            "A field of the record by its name in as_dict.")
        .def("as_dict", &ReadingDict,
             "The fields as sparvel-focus --json writes them (lists for pairs).")
        .def("__repr__", &Repr);
}

} // namespace pysparvel
