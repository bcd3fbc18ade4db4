#pragma once

#include "record/ReadingRecord.h"

#include <QJsonObject>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace serve
{

// One published reading: its number in the sequence and its JSON text.
struct PostedReading
{
    std::uint64_t sequence = 0;
    std::string json;
};

// The latest reading, shared between the thread that reads frames and the server's
// connections. Publishing never waits for a client: it swaps the text under a short lock
// and wakes the streams.
class ReadingBoard
{
  public:
    ReadingBoard();

    // The verdict's rule, for readings that carry none of their own: every reading then has
    // "mean_count" and "tolerance_px", and such readings get the board's mean over that many
    // readings and the verdict by it, so that the page shows what the reading says.
    void setVerdictRule(int meanCount, double tolerancePx);
    // Adds "sequence" (one more than the last) and "time" (UTC, ISO 8601) to the fields, and
    // the verdict's rule where they lack it.
    void publish(QJsonObject fields);
    PostedReading latest() const;
    // The picture of the latest frame around the star (PNG); empty: none is current.
    void publishPicture(std::string png);
    std::shared_ptr<const std::string> picture() const;
    // The first reading after `sequence`, or nothing when `timeout` passes or the board closes.
    std::optional<PostedReading> waitAfter(std::uint64_t sequence,
                                           std::chrono::milliseconds timeout) const;
    // Ends every wait now; the streams then finish.
    void close();
    bool closed() const;

  private:
    void addMean(QJsonObject &fields);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    PostedReading latest_;
    std::shared_ptr<const std::string> picture_;
    int meanCount_ = 5;
    double tolerancePx_ = record::DefaultTolerancePx;
    bool closed_ = false;
    std::deque<double> recent_; // focus errors of the last readings without a mean of their own
};

} // namespace serve
