/*
 * Keeps the newest field map as finished JSON text and its PNG behind one mutex, so readers take
 * ready results while a publisher replaces them.
 */
#include "serve/FieldBoard.h"

#include <QJsonDocument>

namespace serve
{

void FieldBoard::publish(QJsonObject field, std::string png)
{
    auto picture = png.empty() ? nullptr : std::make_shared<const std::string>(std::move(png));
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered under the lock, so the numbers follow the order of publication.
    field["sequence"] = ++sequence_;
    latest_ = QJsonDocument(field).toJson(QJsonDocument::Compact).toStdString();
    picture_ = std::move(picture);
}

std::string FieldBoard::latest() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

std::shared_ptr<const std::string> FieldBoard::picture() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return picture_;
}

} // namespace serve
