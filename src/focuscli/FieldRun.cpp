#include "focuscli/FieldRun.h"

#include "focuscli/FieldReport.h"
#include "focuscli/FocusCommand.h"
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
    report.reading = field::ReadField(frame.image);
    report.map = field::FitFieldMap(report.reading.stars, frame.image.width, frame.image.height);
    report.scale = autofocus::OpticsScaleFrom(OpticsFromKeywords(frame.keywords),
                                              judging.pixelSizeMicrons, judging.focalRatio);
    return report;
}
} // namespace

int RunField(const QStringList &files, const JudgingOptions &judging, bool json, std::ostream &out)
{
    int status = kAllRead;
    for (const QString &file : files)
    {
        const FieldReport report = ReportOn(file, judging);
        if (json)
            out << QJsonDocument(FieldReportJson(report))
                       .toJson(QJsonDocument::Compact)
                       .toStdString()
                << "\n";
        else
            out << FieldReportText(report);
        out.flush();
        const int own = !report.error.empty() ? kUnreadableOrBadUsage
                        : report.map.fitted   ? kAllRead
                                              : kSomeWithoutReading;
        status = std::max(status, own);
    }
    return status;
}

} // namespace focuscli
