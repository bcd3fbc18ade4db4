#pragma once

#include <QJsonObject>
#include <memory>
#include <mutex>
#include <string>

namespace serve
{

// The latest field map, shared between the thread that reads frames and the server's
// connections: its JSON object, numbered, and its picture as PNG.
class FieldBoard
{
  public:
    // Adds "sequence" (one more than the last) to the object.
    void publish(QJsonObject field, std::string png);
    // "null" before any map.
    std::string latest() const;
    // Empty before any picture.
    std::shared_ptr<const std::string> picture() const;

  private:
    mutable std::mutex mutex_;
    std::string latest_ = "null";
    std::shared_ptr<const std::string> picture_;
    long long sequence_ = 0;
};

} // namespace serve
