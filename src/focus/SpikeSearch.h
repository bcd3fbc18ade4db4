#pragma once

#include "focus/FocusReading.h"
#include "focus/ReducedImage.h"
#include "focus/SkyPlane.h"
#include "focus/StarFinder.h"

#include <cstddef>
#include <vector>

namespace focus
{

// A straight line through the image: a point on it and its direction in degrees [0, 180).
struct SpikeLine
{
    ImagePoint point;
    double phi = 0.0;
};

struct PatternSearch
{
    ReadingStatus status = ReadingStatus::NoPattern;
    SpikeLine central;
    SpikeLine outer[2];
};

// The coarse search for the three spikes around a star on the reduced frame: line integrals
// over every direction and every offset from the star (a Radon transform of an annulus around
// the core), then the three strongest directions that form the mask's pattern: two outer
// spikes at equal angles on either side of the central one.
class SpikeSearch
{
  public:
    // `scale`: the pattern's size against an ordinary one; the offsets searched grow with it,
    // as the reduced frame's blocks do.
    SpikeSearch(const ReducedImage &reduced, const SkyPlane &sky, double scale = 1.0);

    PatternSearch search(const Star &star) const;

  private:
    struct Direction
    {
        int angle;           // index, degrees
        double offset;       // full-resolution pixels along the normal from the star
        double significance; // noise sigmas over the typical direction
    };
    // The annulus about the core, in reduced pixels, and the offset bins across it.
    struct Annulus
    {
        double inner = 0.0, outer = 0.0;
        int middle = 0;       // the bin of the star's own offset
        int bins = 0;         // per direction
        int reach = 0;        // bins either side of the middle that count
        std::size_t part = 0; // bins of all directions, for one part of the annulus
    };
    std::vector<Direction> directions(const Star &star) const;
    Annulus annulus(const Star &star) const;
    std::vector<float> lineSums(const Star &star, const Annulus &annulus) const;
    // The directions whose best offset stands highest over its neighbours', strongest first.
    static std::vector<Direction> Peaks(const std::vector<double> &best,
                                        const std::vector<double> &bestOffset);

    const ReducedImage &reduced_;
    const SkyPlane &sky_;
    double scale_;
};

} // namespace focus
