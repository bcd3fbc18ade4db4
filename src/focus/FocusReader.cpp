#include "focus/FocusReader.h"

namespace focus
{

const char *StatusName(ReadingStatus status)
{
    switch (status)
    {
    case ReadingStatus::Ok:
        return "ok";
    case ReadingStatus::NoStar:
        return "no_star";
    case ReadingStatus::NoPattern:
        return "no_pattern";
    case ReadingStatus::TooFaint:
        return "too_faint";
    }
    return "no_star";
}

FocusReading ReadFocus(const FocusImage &, const ReadOptions &)
{
    FocusReading reading;
    reading.status = ReadingStatus::NoStar;
    reading.message = "not measured yet";
    return reading;
}

} // namespace focus
