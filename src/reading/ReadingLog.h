#pragma once

#include "reading/LiveReading.h"
#include "record/ReadingRecord.h"

#include <QFile>
#include <QString>
#include <optional>

namespace reading
{

// Every reading as a line of CSV with its time stamp, for focus runs kept or plotted later.
// A write that fails is reported, not fatal: the reading goes on.
class ReadingLog
{
  public:
    static QString Header();
    static QString Line(const LiveReading &result, std::optional<double> mean);
    static QString Line(const record::ReadingRecord &read);

    // Opens (appending) the file; the header goes in when the file is new or empty.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString Path() const { return m_file.fileName(); }

    bool Write(const LiveReading &result, std::optional<double> mean);
    bool Write(const record::ReadingRecord &read);
    // Why the last open or write failed, for the user; empty when it did not.
    QString Error() const { return m_error; }

  private:
    bool WriteText(const QString &text);

    QFile m_file;
    QString m_error;
};

} // namespace reading
