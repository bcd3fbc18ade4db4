/*
 * Writes a reading as one CSV line whose fields stand in the order of a fixed header. Values that
 * are absent leave an empty field instead of being dropped, which keeps the columns aligned.
 * Header and Line have to change together, since nothing ties a name to its value but its place.
 */
#include "record/RecordCsv.h"

#include <QDateTime>
#include <QStringList>

namespace record
{

namespace
{

// Fixed notation with a dot for the decimal point in every locale; a decimal comma would split the
// field.
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

template <typename T> QString Optional(const std::optional<T> &value, int decimals)
{
    return value ? Number(double(*value), decimals) : QString();
}

QString Whole(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

// A field with a comma, a quote or a line break in it is quoted, its quotes doubled.
QString Quoted(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    // Inner quotes are doubled before the outer ones go on, or those would be doubled too: a"b,c
    // becomes "a""b,c".
    QString doubled = text;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString Code(const char *code)
{
    return QString::fromLatin1(code);
}

void AddNumbers(const ReadingRecord &record, QStringList &fields)
{
    const focus::FocusReading &r = record.reading;
    // Both branches must add nine fields. The mean is written in both, because it belongs to the
    // record and can exist when this reading has no number.
    if (record.ok())
        fields << Number(r.focusError, 4) << Number(r.focusErrorSigma, 4)
               << Optional(record.meanPx, 4) << Number(r.phiCentral, 3) << Number(r.theta, 3)
               << Number(r.star.x, 3) << Number(r.star.y, 3) << Number(r.crossing.x, 3)
               << Number(r.crossing.y, 3);
    else
        fields << QString() << QString() << Optional(record.meanPx, 4) << QString() << QString()
               << QString() << QString() << QString() << QString();
}

} // namespace

QString RecordCsv::Header()
{
    // Ends with its own line break, as Line does, so the caller adds none.
    return QStringLiteral(
        "time_utc,status,focus_error_px,focus_error_sigma_px,mean_px,"
        "phi_central,theta,star_x,star_y,crossing_x,crossing_y,cause,unit,view_zoom_percent,"
        "source,reason,file,frame,position,mean_count,tolerance_px,defocus_um,defocus_sigma_um,"
        "verdict,which_way\n");
}

QString RecordCsv::Line(const ReadingRecord &record)
{
    QStringList fields;
    // Written in UTC: 1500 ms gives 1970-01-01T00:00:01.500Z.
    fields << (record.timeMs ? QDateTime::fromMSecsSinceEpoch(*record.timeMs, Qt::UTC)
                                   .toString(Qt::ISODateWithMs)
                             : QString())
           << Code(StatusCode(record.status));
    AddNumbers(record, fields);
    // The reason code goes in twice, here under "cause" and below under "reason".
    fields << Code(ReasonCode(record.reason)) << Quoted(QString::fromStdString(record.unit))
           << Whole(record.viewZoomPercent);
    fields << Code(SourceCode(record.source)) << Code(ReasonCode(record.reason))
           << Quoted(QString::fromStdString(record.file)) << Whole(record.frame)
           << Whole(record.position) << Whole(record.meanCount) << Optional(record.tolerancePx, 3)
           << (record.defocus ? Number(record.defocus->microns, 2) : QString())
           << (record.defocus ? Number(record.defocus->sigmaMicrons, 2) : QString())
           << (record.verdict ? Code(VerdictCode(*record.verdict)) : QString())
           << (record.whichWay ? Code(WhichWayCode(*record.whichWay)) : QString());
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

} // namespace record
