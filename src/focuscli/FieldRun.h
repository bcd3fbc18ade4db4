#pragma once

#include "focuscli/ReadingJudge.h"

#include <QStringList>
#include <ostream>

namespace focuscli
{

// sparvel-focus --field: each file's stars and the sensor's focus plane over them, as a JSON
// object a line or in words. Exit status as for readings: 0 when every file gave a map, 1 when
// some gave none, 2 when a file could not be read.
int RunField(const QStringList &files, const JudgingOptions &judging, bool json, std::ostream &out);

} // namespace focuscli
