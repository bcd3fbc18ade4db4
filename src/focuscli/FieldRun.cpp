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
    FieldReport report;
    report.file = file.toStdString();
    const imagefiles::ImageFileResult frame = imagefiles::ReadImageFile(file);
    if (!frame.ok())
    {
        report.error = frame.error;
        return report;
    }
    report.width = frame.image.width;
    report.height = frame.image.height;
    report.reading = field::ReadField(frame.image);
    report.map = field::FitFieldMap(report.reading.stars, frame.image.width, frame.image.height);
    const focus::FrameOptics optics = OpticsFromKeywords(frame.keywords);
    report.scale = autofocus::OpticsScaleFrom(optics, judging.pixelSizeMicrons, judging.focalRatio);
    report.pixelSizeMicrons =
        judging.pixelSizeMicrons ? judging.pixelSizeMicrons : optics.pixelSizeMicrons;
    report.focuserPosition = imagefiles::ReadFrameHeader(frame.keywords).focuserPosition;
    return report;
}

void Print(std::ostream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

FieldSeriesReport SeriesOf(const std::vector<FieldReport> &reports, const FieldSettings &settings)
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

field::PictureContent PictureOf(const FieldReport &r)
{
    return {r.width, r.height, r.reading.stars, r.map, {}, std::nullopt, std::nullopt};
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
            Print(out, FieldReportJson(report));
        else
            out << FieldReportText(report);
        out.flush();
        const int own = !report.error.empty() ? kUnreadableOrBadUsage
                        : report.map.fitted   ? kAllRead
                                              : kSomeWithoutReading;
        status = std::max(status, own);
    }
    std::optional<field::PictureContent> picture;
    if (settings.series)
    {
        const FieldSeriesReport series = SeriesOf(reports, settings);
        if (settings.json)
            Print(out, FieldSeriesJson(series));
        else
            out << FieldSeriesText(series);
        if (!series.series.map.fitted)
            status = std::max(status, int(kSomeWithoutReading));
        if (series.width > 0)
            picture = field::PictureContent{series.width,      series.height, series.stars,
                                            series.series.map, series.screws, settings.plate,
                                            series.sensor};
    }
    else if (!reports.empty() && reports.front().error.empty())
        picture = PictureOf(reports.front());
    if (!settings.mapPath.isEmpty())
    {
        std::string problem = picture ? field::WriteFieldPicture(*picture, settings.mapPath)
                                      : std::string("the frame could not be read");
        if (!problem.empty())
        {
            err << "sparvel-focus: no map picture written to " << settings.mapPath.toStdString()
                << ": " << problem << "\n";
            status = kUnreadableOrBadUsage;
        }
    }
    return status;
}

} // namespace focuscli
