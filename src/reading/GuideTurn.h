#pragma once

namespace reading
{

struct SliderPositions
{
    int coarse = 0;     // whole degrees, 0..180
    int fineTenths = 0; // tenths of a degree, -9..9
    friend bool operator==(const SliderPositions &, const SliderPositions &) = default;
};

// The panel's sliders that lay the guide's centre line along a spike at angle phi (degrees,
// from +x towards +y): the centre line is drawn at coarse + fine + 90 degrees, so the guide
// turns to phi - 90, to the nearest tenth, taken into 0 <= angle < 180.
SliderPositions SlidersForSpike(double phiDegrees);

} // namespace reading
