#pragma once

#include "python/ReadingResult.h"

#include <QJsonValue>
#include <pybind11/pybind11.h>

namespace pysparvel
{

// The class sparvel.Reading: the fields by name, as_dict() with the keys and values of
// sparvel-focus's --json line, and a repr that reads like its table's line.
void BindReading(pybind11::module_ &module);

// as_dict(): the JSON line's fields ("file" None for an array), and the defocus's when
// optics were given.
pybind11::dict ReadingDict(const ReadingResult &result);

// A JSON value as json.loads gives it, so that a dict equals the parsed --json line.
pybind11::object FromJson(const QJsonValue &value);

} // namespace pysparvel
