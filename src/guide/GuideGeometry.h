#pragma once

// Where the guide's strokes go: pure arithmetic, no display needed.
namespace guide
{

struct Offset
{
    int dx = 0;
    int dy = 0;
    friend bool operator==(const Offset &, const Offset &) = default;
};

inline constexpr int DirectionCount = 72;
inline constexpr int DegreesPerDirection = 5;

// Even directions carry large ticks, odd ones small ticks.
constexpr bool IsLargeDirection(int k)
{
    return k % 2 == 0;
}

// Only the two arcs 40..140 and 220..320 degrees past the base angle get a tick.
constexpr bool HasSpoke(int k)
{
    return (8 <= k && k <= 28) || (44 <= k && k <= 64);
}

// The angle in radians of (fine / 10 + whole degrees), evaluated in extended precision in
// a fixed order so that truncated offsets come out the same on every run.
long double AngleRadians(int fineTenths, int wholeDegrees);

// (r cos a, r sin a), each truncated toward zero.
Offset PolarOffset(int radius, long double radians);

// Direction k at coarse angle c degrees and fine angle f tenths of a degree.
Offset DirectionOffset(int radius, int coarse, int fineTenths, int k);

struct CircleSize
{
    int width = 0;
    int height = 0;
    friend bool operator==(const CircleSize &, const CircleSize &) = default;
};

// The guide's circle at size-slider position p, scaled from its size at position 30.
CircleSize CircleSizeAt(int position, CircleSize atThirty);

// The circle the guide starts with, at position 30.
inline constexpr CircleSize StartCircle{223, 201};

} // namespace guide
