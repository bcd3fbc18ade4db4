#include "reading/ReadingLog.h"

#include "reading/LiveRecord.h"
#include "record/RecordCsv.h"

namespace reading
{

QString ReadingLog::Header()
{
    return record::RecordCsv::Header();
}

QString ReadingLog::Line(const LiveReading &result, std::optional<double> mean)
{
    return Line(LiveRecord(result, {mean, {}, {}}));
}

QString ReadingLog::Line(const record::ReadingRecord &read)
{
    return record::RecordCsv::Line(read);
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
    return Write(LiveRecord(result, {mean, {}, {}}));
}

bool ReadingLog::Write(const record::ReadingRecord &read)
{
    if (!m_file.isOpen())
        return false;
    return WriteText(Line(read));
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
