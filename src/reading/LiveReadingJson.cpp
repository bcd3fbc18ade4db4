#include "reading/LiveReadingJson.h"

#include "reading/LiveRecord.h"
#include "record/RecordJson.h"

namespace reading
{

QJsonObject LiveReadingJson(const LiveReading &result, std::optional<double> mean, int meanCount,
                            double tolerancePx)
{
    return record::RecordJson(LiveRecord(result, {mean, meanCount, tolerancePx}));
}

} // namespace reading
