#include "reading/ReadReach.h"

#include <algorithm>
#include <cmath>

namespace reading
{

namespace
{
QRect SquareAbout(const QRect &base, int side)
{
    // Twice the centre, to stay whole-numbered for odd and even sides alike.
    const int cx2 = 2 * base.left() + base.width();
    const int cy2 = 2 * base.top() + base.height();
    return {(cx2 - side) / 2, (cy2 - side) / 2, side, side};
}

QRect Within(QRect square, const QRect &largest)
{
    if (largest.isEmpty())
        return square;
    square.moveLeft(
        std::clamp(square.left(), largest.left(), largest.right() - square.width() + 1));
    square.moveTop(std::clamp(square.top(), largest.top(), largest.bottom() - square.height() + 1));
    return square;
}

int LargestSide(const QRect &base, const QRect &largest)
{
    return largest.isEmpty() ? base.width() : std::min(largest.width(), largest.height());
}
} // namespace

std::vector<QRect> ReadReach::SquaresToTry(const QRect &base, const QRect &largest) const
{
    const int most = std::max(base.width(), LargestSide(base, largest));
    int side = base == m_base ? std::clamp(m_side, base.width(), most) : base.width();
    std::vector<QRect> squares{side == base.width() ? base
                                                    : Within(SquareAbout(base, side), largest)};
    const bool resting = base == m_base && m_rest > 0;
    while (!resting && side < most && int(squares.size()) < TriesPerFrame)
    {
        side = std::min(most, int(std::lround(side * Growth)));
        squares.push_back(Within(SquareAbout(base, side), largest));
    }
    return squares;
}

void ReadReach::Note(const QRect &base, const QRect &square, bool gaveReading)
{
    if (base != m_base)
    {
        m_base = base;
        m_side = base.width();
        m_rest = 0;
    }
    if (gaveReading)
    {
        m_side = square.width();
        m_rest = 0;
    }
    else if (square.width() > m_side)
        m_rest = RestAfterFailure; // grew and still nothing
    else if (m_rest > 0)
        --m_rest;
}

bool ReadReach::CanGrow(const QRect &square, const QRect &largest) const
{
    return m_rest == 0 && !largest.isEmpty() &&
           square.width() < std::min(largest.width(), largest.height());
}

} // namespace reading
