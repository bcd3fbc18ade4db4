#pragma once

#include "record/ReadingRecord.h"

#include <QString>

namespace record
{

// The reading as one line of CSV. The first fourteen columns are the log's columns as they
// always were ("cause" now holds the reason code); the schema's other fields follow.
class RecordCsv
{
  public:
    static QString Header();
    static QString Line(const ReadingRecord &record);
};

} // namespace record
