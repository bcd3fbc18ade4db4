#include "serve/ReadingBoard.h"

#include <QDateTime>
#include <QJsonDocument>

namespace serve
{

namespace
{

std::string Compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

void AddRule(QJsonObject &fields, int meanCount, double tolerancePx)
{
    if (!fields.contains("mean_count"))
        fields["mean_count"] = meanCount;
    if (!fields.contains("tolerance_px"))
        fields["tolerance_px"] = tolerancePx;
}

// Before any frame: a valid answer that carries no number.
QJsonObject Waiting(int meanCount, double tolerancePx)
{
    QJsonObject object;
    object["sequence"] = 0;
    object["time"] = QJsonValue::Null;
    object["status"] = "waiting";
    object["message"] = "no frame has been read yet";
    object["focus_error_px"] = QJsonValue::Null;
    object["focus_error_sigma_px"] = QJsonValue::Null;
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
    if (latest_.sequence == 0)
        latest_.json = Compact(Waiting(meanCount_, tolerancePx_));
}

void ReadingBoard::publish(QJsonObject fields)
{
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    std::lock_guard lock(mutex_);
    AddRule(fields, meanCount_, tolerancePx_);
    fields["sequence"] = qint64(latest_.sequence + 1);
    fields["time"] = time;
    latest_ = PostedReading{latest_.sequence + 1, Compact(fields)};
    changed_.notify_all();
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
