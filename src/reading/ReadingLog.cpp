#include "reading/ReadingLog.h"

#include "reading/StatusWords.h"

#include <QDateTime>
#include <QStringList>

namespace reading
{

namespace
{
QString Number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString StatusOf(const LiveReading &result)
{
    return SourceStatusName(result, QStringLiteral("no_capture"));
}
} // namespace

QString ReadingLog::Header()
{
    return QStringLiteral(
        "time_utc,status,focus_error_px,focus_error_sigma_px,mean_px,"
        "phi_central,theta,star_x,star_y,crossing_x,crossing_y,cause,unit,view_zoom_percent\n");
}

QString ReadingLog::Line(const LiveReading &result, std::optional<double> mean)
{
    QStringList fields;
    fields
        << QDateTime::fromMSecsSinceEpoch(result.capturedAtMs, Qt::UTC).toString(Qt::ISODateWithMs)
        << StatusOf(result);
    const focus::FocusReading &r = result.reading;
    if (result.captured && r.ok())
        fields << Number(r.focusError, 4) << Number(r.focusErrorSigma, 4)
               << (mean ? Number(*mean, 4) : QString()) << Number(r.phiCentral, 3)
               << Number(r.theta, 3) << Number(r.star.x, 3) << Number(r.star.y, 3)
               << Number(r.crossing.x, 3) << Number(r.crossing.y, 3);
    else
        for (int i = 0; i < 9; ++i)
            fields << QString();
    fields << QString::fromLatin1(CauseName(CauseOf(result).kind)) << UnitName(result.unit)
           << (result.unit == ErrorUnit::CameraPixels && result.viewZoom == 1.0
                   ? QString()
                   : QString::number(qRound(result.viewZoom * 100)));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

bool ReadingLog::Open(const QString &path)
{
    Close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
    {
        m_error = QStringLiteral("cannot open %1 for the log: %2").arg(path, m_file.errorString());
        return false;
    }
    m_error.clear();
    return m_file.size() > 0 || WriteText(Header());
}

void ReadingLog::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool ReadingLog::Write(const LiveReading &result, std::optional<double> mean)
{
    if (!m_file.isOpen())
        return false;
    return WriteText(Line(result, mean));
}

bool ReadingLog::WriteText(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Flushed per line so that a full disk shows now, and a crash loses nothing written.
    if (m_file.write(bytes) != bytes.size() || !m_file.flush())
    {
        m_error = QStringLiteral("cannot write the log %1: %2")
                      .arg(m_file.fileName(), m_file.errorString());
        m_file.unsetError();
        return false;
    }
    m_error.clear();
    return true;
}

} // namespace reading
