#pragma once

#include <optional>
#include <vector>

namespace autofocus
{

// e = pxPerStep * (position - zeroPosition), as fitted: what a window plots and the user
// learns of the focuser (steps per pixel of e).
struct FittedFocusLine
{
    double pxPerStep = 0.0;
    double pxPerStepSigma = 0.0;
    double zeroPosition = 0.0;
    double zeroSigma = 0.0; // steps
    double stepsPerPixel() const { return 1.0 / pxPerStep; }
    double focusErrorAt(double position) const { return pxPerStep * (position - zeroPosition); }
    // The move that brings a reading of e to zero: positive is towards larger positions
    // (outwards on most focusers), which is what a window tells the user to turn.
    double stepsToFocus(double focusErrorPx) const { return -focusErrorPx / pxPerStep; }
    // |slope| over its sigma: how surely the readings change with the position at all.
    double slopeSignificance() const;
};

struct FocusPoint
{
    double position = 0.0;
    double focusErrorPx = 0.0;
    double sigmaPx = 0.0;
};

// A weighted straight line through readings of e against the focuser's position. Each
// reading's weight takes in, beside its own sigma, what the reader's sigma leaves out: a
// floor and a share of |e| (far out of focus the spikes' profiles are lopsided and the
// reading's scale is known to about 2 %).
class FocusLine
{
  public:
    static constexpr double SigmaFloorPx = 0.01;
    static constexpr double ScaleShare = 0.02;

    void add(const FocusPoint &point) { points_.push_back(point); }
    const std::vector<FocusPoint> &points() const { return points_; }

    // Needs two points at different positions.
    std::optional<FittedFocusLine> fit() const;

    // The uncertainty of the fitted line's e at a position (infinite without a fit).
    double sigmaAt(double position) const;

    // The largest |residual| over its uncertainty, for a line fitted to these points.
    double worstDeviation(const FittedFocusLine &line) const;

    static double uncertainty(const FocusPoint &point);

  private:
    std::vector<FocusPoint> points_;
};

} // namespace autofocus
