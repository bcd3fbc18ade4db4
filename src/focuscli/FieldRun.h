#pragma once

#include "field/TiltPlate.h"
#include "focuscli/ReadingJudge.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <ostream>

namespace focuscli
{

struct FieldSettings
{
    bool json = false;
    bool series = false; // one map over all the files, with what the focuser's moves teach
    JudgingOptions judging;
    std::optional<field::TiltPlate> plate;
    std::optional<double> stepMicrons;
    bool focuserReversed = false; // a larger position moves the sensor towards the telescope
    QString mapPath;              // a picture of the (series') map, when set
};

// sparvel-focus --field: each file's stars and the sensor's focus plane over them, as a JSON
// object a line or in words, and with a series a last one over every frame. Exit status as for
// readings: 0 when every file gave a map, 1 when some gave none, 2 when a file could not be read
// or the picture not written.
int RunField(const QStringList &files, const FieldSettings &settings, std::ostream &out,
             std::ostream &err);

} // namespace focuscli
