#pragma once

#include "autofocus/FocusCamera.h"
#include "field/FieldPicture.h"
#include "field/TiltPlate.h"
#include "focuscli/FieldReport.h"
#include "focuscli/ReadingJudge.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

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
    // With a camera and its focuser: the frames are taken alternately where the focuser is
    // and this many steps on, so that the series tells which side of focus the sensor is.
    std::optional<int> moveSteps;
    // Frames of the same pointing with the mask turned by 180 degrees, compared with the
    // files' map.
    QStringList maskTurned;
};

// Each frame's field object (and a series' last one) as it is printed, with its picture.
using FieldSink = std::function<void(const QJsonObject &, const field::PictureContent &)>;

// One frame's stars and map; `label` names it in the report.
FieldReport FieldReportOn(const std::string &label, const focus::FocusImage &image,
                          const focus::FrameOptics &optics, const JudgingOptions &judging,
                          std::optional<double> focuserPosition);
// One map over the frames that could be read, with the px per step, the side of focus and the
// screws' turns when the frames and the settings tell them.
FieldSeriesReport FieldSeriesOf(const std::vector<FieldReport> &reports,
                                const FieldSettings &settings);
field::PictureContent FieldPictureOf(const FieldReport &report);
field::PictureContent FieldPictureOf(const FieldSeriesReport &series,
                                     const std::optional<field::TiltPlate> &plate);
// 0 with a map, 1 without, 2 when the frame could not be read.
int FieldExitStatus(const FieldReport &report);
// Empty when written, else the reason.
std::string WriteMapPicture(const std::optional<field::PictureContent> &picture,
                            const QString &path);
void PrintJsonLine(std::ostream &out, const QJsonObject &object);

// sparvel-focus --field: each file's stars and the sensor's focus plane over them, as a JSON
// object a line or in words, and with a series a last one over every frame. Exit status as for
// readings: 0 when every file gave a map, 1 when some gave none, 2 when a file could not be read
// or the picture not written.
int RunField(const QStringList &files, const FieldSettings &settings, std::ostream &out,
             std::ostream &err);

} // namespace focuscli
