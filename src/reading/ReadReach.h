#pragma once

#include <QRect>
#include <vector>

namespace reading
{

// How far around the guide's centre to read. A zoomed view or a defocused star makes the
// pattern larger than the square under the guide; the reading then grows the square, by half
// at a time up to the largest it may read, within the same frame, and keeps the size that
// gave a reading for the frames after. After a frame that no larger size could read either, it
// tries only the kept size for a few frames, so that a lost
// or faint pattern does not cost several readings every frame.
class ReadReach
{
  public:
    static constexpr double Growth = 1.5;
    static constexpr int TriesPerFrame = 3;
    static constexpr int RestAfterFailure = 5; // frames

    // The squares to read this frame, in order, each centred on `base`'s centre and lying
    // within `largest` (empty: `base` alone).
    std::vector<QRect> SquaresToTry(const QRect &base, const QRect &largest) const;
    // What the frame gave: the square that was read last and whether it gave a reading.
    // A different base (the guide moved or was resized) starts the reach afresh.
    void Note(const QRect &base, const QRect &square, bool gaveReading);

    // Whether a larger square than this one may still be read for the base: not past the
    // largest, and not while resting after larger squares failed.
    bool CanGrow(const QRect &square, const QRect &largest) const;

  private:
    QRect m_base;
    int m_side = 0;
    int m_rest = 0;
};

} // namespace reading
