#pragma once

#include "record/ReadingRecord.h"

#include <string>

namespace indidriver
{

// What the device's FOCUS_STATUS says of a reading: the record's status, reason code and
// verdict as codes, and the reading's message for a person.
struct DeviceTexts
{
    std::string status;
    std::string reasonCode;
    std::string reason; // empty when there is a number
    std::string verdict;
};

DeviceTexts DeviceTextsOf(const record::ReadingRecord &read);

} // namespace indidriver
