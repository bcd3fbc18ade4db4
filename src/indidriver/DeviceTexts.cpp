#include "indidriver/DeviceTexts.h"

namespace indidriver
{

DeviceTexts DeviceTextsOf(const record::ReadingRecord &read)
{
    DeviceTexts texts;
    texts.status = record::StatusCode(read.status);
    texts.reasonCode = record::ReasonCode(read.reason);
    if (!read.ok())
        texts.reason = read.message;
    if (read.verdict)
        texts.verdict = record::VerdictCode(*read.verdict);
    return texts;
}

} // namespace indidriver
