/*
 * Holds the newest reading as finished JSON text and hands it to readers, either at once or when a
 * newer one arrives. publish completes the fields with a mean, a verdict and the rule behind them,
 * numbers the result and wakes the waiters. The constructor puts a placeholder under sequence 0,
 * so latest has valid JSON from the start. One mutex guards the shared state, and close ends the
 * waits for good.
 */
#include "serve/ReadingBoard.h"

#include "record/RecordJson.h"

#include <QDateTime>
#include <QJsonDocument>
#include <algorithm>

namespace serve
{

namespace
{

std::string Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Null or left out: the reading has none of its own.
bool Missing(const QJsonObject &fields, const char *key)
{
    const QJsonValue value = fields.value(QLatin1String(key));
    return value.isNull() || value.isUndefined();
}

void AddRule(QJsonObject &fields, int meanCount, double tolerancePx)
{
    if (Missing(fields, "mean_count"))
        fields["mean_count"] = meanCount;
    if (Missing(fields, "tolerance_px"))
        fields["tolerance_px"] = tolerancePx;
}

// Before any frame: a valid answer that carries no number.
QJsonObject Waiting(int meanCount, double tolerancePx)
{
    record::ReadingRecord waiting;
    waiting.message = "no frame has been read yet";
    QJsonObject object = record::RecordJson(waiting);
    object["source"] = QJsonValue::Null; // nothing is read yet, from anywhere
    object["sequence"] = 0;
    AddRule(object, meanCount, tolerancePx);
    return object;
}

} // namespace

ReadingBoard::ReadingBoard()
{
    latest_.json = Compact(Waiting(meanCount_, tolerancePx_));
}

void ReadingBoard::setVerdictRule(int meanCount, double tolerancePx)
{
    std::lock_guard lock(mutex_);
    meanCount_ = meanCount;
    tolerancePx_ = tolerancePx;
    // Sequence 0 means nothing has been published, so only the placeholder is rebuilt; a published
    // reading keeps the rule it went out with.
    if (latest_.sequence == 0)
        latest_.json = Compact(Waiting(meanCount_, tolerancePx_));
}

void ReadingBoard::publish(QJsonObject fields)
{
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::lock_guard lock(mutex_);
    // Must come before AddRule: that fills in mean_count, after which no reading would look as if
    // it lacked its own.
    if (Missing(fields, "mean_count"))
        addMean(fields);
    AddRule(fields, meanCount_, tolerancePx_);
    fields["sequence"] = qint64(latest_.sequence + 1);
    fields["time"] = time;
    latest_ = PostedReading{latest_.sequence + 1, Compact(fields)};
    changed_.notify_all();
}

// The caller holds mutex_, which guards recent_ and the rule read here.
void ReadingBoard::addMean(QJsonObject &fields)
{
    // A source lost or not yet read leaves no mean standing; a frame without a number does.
    const QString status = fields.value("status").toString();
    if (status == "stopped" || status == "silent" || status == "unreadable" || status == "waiting")
        recent_.clear();
    if (const QJsonValue e = fields.value("focus_error_px"); e.isDouble())
        recent_.push_back(e.toDouble());
    // A loop, since setVerdictRule may have lowered the count: going from 5 to 2 with six numbers
    // held drops four. The floor of 1 keeps a count of zero from emptying the window and a
    // negative one from wrapping round to a huge size.
    while (recent_.size() > std::size_t(std::max(meanCount_, 1)))
        recent_.pop_front();
    if (recent_.empty())
        return;
    double sum = 0.0;
    for (double e : recent_)
        sum += e;
    const double mean = sum / double(recent_.size());
    fields["mean_px"] = mean;
    // A verdict the source gave stands, even beside the board's mean.
    if (!Missing(fields, "verdict"))
        return;
    const QJsonValue own = fields.value("tolerance_px");
    const record::Verdict verdict =
        record::VerdictByTolerance(mean, own.isDouble() ? own.toDouble() : tolerancePx_);
    fields["verdict"] = record::VerdictCode(verdict);
    fields["verdict_text"] = record::VerdictWords(verdict);
}

void ReadingBoard::publishPicture(std::string png)
{
    auto picture = png.empty() ? nullptr : std::make_shared<const std::string>(std::move(png));
    std::lock_guard lock(mutex_);
    picture_ = std::move(picture);
}

std::shared_ptr<const std::string> ReadingBoard::picture() const
{
    std::lock_guard lock(mutex_);
    return picture_;
}

PostedReading ReadingBoard::latest() const
{
    std::lock_guard lock(mutex_);
    return latest_;
}

std::optional<PostedReading> ReadingBoard::waitAfter(std::uint64_t sequence,
                                                     std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // Closing wins over a new reading. Otherwise the newest is returned, so a client at 3 that
    // wakes when 5 is out skips 4.
    if (!changed_.wait_for(lock, timeout, [&] { return closed_ || latest_.sequence > sequence; }) ||
        closed_)
        return std::nullopt;
    return latest_;
}

void ReadingBoard::close()
{
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool ReadingBoard::closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace serve
