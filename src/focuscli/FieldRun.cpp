#include "focuscli/FieldRun.h"

#include "field/FieldPicture.h"
#include "focuscli/FieldReport.h"
#include "focuscli/FocusCommand.h"
#include "imagefiles/FrameHeader.h"
#include "imagefiles/ImageFileReader.h"

#include <QJsonDocument>
#include <algorithm>

namespace focuscli
{

namespace
{
FieldReport ReportOn(const QString &file, const JudgingOptions &judging)
{
    const imagefiles::ImageFileResult frame = imagefiles::ReadImageFile(file);
    if (!frame.ok())
    {
        FieldReport report;
        report.file = file.toStdString();
        report.error = frame.error;
        return report;
    }
    return FieldReportOn(file.toStdString(), frame.image, OpticsFromKeywords(frame.keywords),
                         judging, imagefiles::ReadFrameHeader(frame.keywords).focuserPosition);
}
} // namespace

void PrintJsonLine(std::ostream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

FieldReport FieldReportOn(const std::string &label, const focus::FocusImage &image,
                          const focus::FrameOptics &optics, const JudgingOptions &judging,
                          std::optional<double> focuserPosition)
{
    FieldReport report;
    report.file = label;
    report.width = image.width;
    report.height = image.height;
    report.reading = field::ReadField(image);
    report.map = field::FitFieldMap(report.reading.stars, image.width, image.height);
    report.scale = autofocus::OpticsScaleFrom(optics, judging.pixelSizeMicrons, judging.focalRatio);
    report.pixelSizeMicrons =
        judging.pixelSizeMicrons ? judging.pixelSizeMicrons : optics.pixelSizeMicrons;
    report.focuserPosition = focuserPosition;
    return report;
}

FieldSeriesReport FieldSeriesOf(const std::vector<FieldReport> &reports,
                                const FieldSettings &settings)
{
    FieldSeriesReport s;
    std::vector<field::SeriesFrame> frames;
    const FieldReport *first = nullptr;
    double thetaSum = 0.0;
    for (const FieldReport &r : reports)
    {
        if (!r.error.empty() || !r.reading.anglesKnown)
            continue;
        if (first && (r.width != first->width || r.height != first->height))
        {
            s.series.map.message = "the frames are of different sizes: not one field";
            return s;
        }
        first = first ? first : &r;
        frames.push_back({r.reading.stars, r.focuserPosition});
        thetaSum += r.reading.theta;
    }
    s.frames = int(frames.size());
    if (!first)
    {
        s.series.map.message = "no frame of the series shows the mask's spikes";
        return s;
    }
    s.theta = thetaSum / frames.size();
    s.scale = first->scale;
    s.width = first->width;
    s.height = first->height;
    s.series = field::FitSeries(frames, first->width, first->height);
    if (!s.series.map.fitted)
        return s;
    const double perStep = s.series.map.steps ? s.series.map.pxPerStep().focusError : 0.0;
    for (const field::SeriesFrame &f : frames)
        for (field::StarReading star : f.stars)
        {
            if (perStep != 0.0)
                star.focusError -= perStep * (*f.focuserPosition - *frames.front().focuserPosition);
            s.stars.push_back(star);
        }
    std::optional<double> opticsMicrons;
    if (s.scale)
        opticsMicrons = autofocus::DefocusUnits(*s.scale).micronsPerPixel(s.theta);
    std::string why;
    s.sensor = field::SensorScaleFrom(s.series.map, opticsMicrons, settings.stepMicrons,
                                      settings.focuserReversed, why);
    if (!s.sensor)
        s.why = s.series.message.empty() ? why : s.series.message;
    if (!settings.plate)
        return s;
    if (!s.sensor)
        s.why += "; no screw turns without it";
    else if (!first->pixelSizeMicrons)
        s.why = "the pixel size (--pixel-size or XPIXSZ) is needed for the screws' turns";
    else
        s.screws =
            field::ScrewTurns(*settings.plate, s.series.map, *s.sensor, *first->pixelSizeMicrons);
    return s;
}

field::PictureContent FieldPictureOf(const FieldReport &r)
{
    return {r.width, r.height, r.reading.stars, r.map, {}, std::nullopt, std::nullopt};
}

field::PictureContent FieldPictureOf(const FieldSeriesReport &s,
                                     const std::optional<field::TiltPlate> &plate)
{
    return {s.width, s.height, s.stars, s.series.map, s.screws, plate, s.sensor};
}

int FieldExitStatus(const FieldReport &report)
{
    return !report.error.empty() ? kUnreadableOrBadUsage
           : report.map.fitted   ? kAllRead
                                 : kSomeWithoutReading;
}

std::string WriteMapPicture(const std::optional<field::PictureContent> &picture,
                            const QString &path)
{
    return picture ? field::WriteFieldPicture(*picture, path)
                   : std::string("the frame could not be read");
}

namespace
{
// Each side's frames fitted together (one pointing: averaged against the seeing).
field::FieldMap SideMap(const std::vector<FieldReport> &reports, const FieldSettings &settings,
                        double &theta, int &frames)
{
    const FieldSeriesReport side = FieldSeriesOf(reports, settings);
    theta = side.theta;
    frames = side.frames;
    field::FieldMap map = side.series.map;
    if (!map.fitted && map.message.empty())
        map.message = "no map";
    return map;
}

int RunMaskCheck(const std::vector<FieldReport> &asIs, const QStringList &turnedFiles,
                 const FieldSettings &settings, std::ostream &out, int status)
{
    std::vector<FieldReport> turned;
    for (const QString &file : turnedFiles)
    {
        turned.push_back(ReportOn(file, settings.judging));
        QJsonObject json = FieldReportJson(turned.back());
        json["mask_turned"] = true;
        if (settings.json)
            PrintJsonLine(out, json);
        else
            out << "mask turned, " << FieldReportText(turned.back());
        status = std::max(status, FieldExitStatus(turned.back()));
    }
    FieldMaskCheckReport report;
    double turnedTheta = 0.0;
    const field::FieldMap first = SideMap(asIs, settings, report.theta, report.frames);
    const field::FieldMap second = SideMap(turned, settings, turnedTheta, report.turnedFrames);
    report.check = field::CompareTurnedMask(first, second);
    for (const FieldReport &r : asIs)
        if (r.error.empty() && !report.scale)
            report.scale = r.scale;
    if (settings.json)
        PrintJsonLine(out, FieldMaskCheckJson(report));
    else
        out << FieldMaskCheckText(report);
    return report.check.compared ? status : std::max(status, int(kSomeWithoutReading));
}
} // namespace

int RunField(const QStringList &files, const FieldSettings &settings, std::ostream &out,
             std::ostream &err)
{
    int status = kAllRead;
    std::vector<FieldReport> reports;
    for (const QString &file : files)
    {
        reports.push_back(ReportOn(file, settings.judging));
        const FieldReport &report = reports.back();
        if (settings.json)
            PrintJsonLine(out, FieldReportJson(report));
        else
            out << FieldReportText(report);
        out.flush();
        status = std::max(status, FieldExitStatus(report));
    }
    std::optional<field::PictureContent> picture;
    if (!settings.maskTurned.isEmpty())
    {
        status = RunMaskCheck(reports, settings.maskTurned, settings, out, status);
        if (reports.front().error.empty())
            picture = FieldPictureOf(reports.front());
    }
    else if (settings.series)
    {
        const FieldSeriesReport series = FieldSeriesOf(reports, settings);
        if (settings.json)
            PrintJsonLine(out, FieldSeriesJson(series));
        else
            out << FieldSeriesText(series);
        if (!series.series.map.fitted)
            status = std::max(status, int(kSomeWithoutReading));
        if (series.width > 0)
            picture = FieldPictureOf(series, settings.plate);
    }
    else if (!reports.empty() && reports.front().error.empty())
        picture = FieldPictureOf(reports.front());
    if (!settings.mapPath.isEmpty())
    {
        if (const std::string problem = WriteMapPicture(picture, settings.mapPath);
            !problem.empty())
        {
            err << "sparvel-focus: no map picture written to " << settings.mapPath.toStdString()
                << ": " << problem << "\n";
            status = kUnreadableOrBadUsage;
        }
    }
    return status;
}

} // namespace focuscli
