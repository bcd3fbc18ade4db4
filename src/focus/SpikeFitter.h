#pragma once

#include "focus/FocusImage.h"
#include "focus/PixelKinds.h"
#include "focus/ProfileOutliers.h"
#include "focus/SpikeSearch.h"
#include "focus/SymmetricProfileFit.h"
#include "focus/WeightedLineFit.h"

#include <cstdint>
#include <vector>

namespace focus
{

// A spike's line as measured: a point on it, its unit direction, and the variances of its
// offset along the normal at that point and of its slope (radians).
struct FittedSpike
{
    bool ok = false;
    ImagePoint point;
    double ux = 1.0, uy = 0.0;
    double offsetVariance = 0.0;
    double slopeVariance = 0.0;
    double halfWidth = 6.0; // of the cross-profile window, pixels
    int samples = 0;
    // Pieces with ignored pixels in their window were left out because the profile seen
    // through the hole was lopsided.
    bool lopsidedUnderHole = false;
    // Some of the positions were read through a hole.
    bool throughHoles = false;
    // What the last fit saw, for the checks of the pattern: the cross-profile's RMS width
    // (pixels, 0 if unknown), the residuals' reduced chi-square against the pieces' own noise,
    // the pieces kept on either side of the star, and how far lines fitted to the two sides
    // alone miss each other at the star (offset or angle, the larger, in their own sigmas;
    // 0 when a side has too few pieces to fit).
    double profileWidth = 0.0;
    double profileSkewness = 0.0; // the third central moment over the width's cube
    double lopsidedBias = 0.0;    // pixels the centroid may miss by on a lopsided profile
    double reducedChiSquare = 0.0;
    double neighbourRatio = 1.0;
    int samplesBefore = 0, samplesAfter = 0;
    double halvesMismatch = 0.0;
    // Pieces whose pixels did not follow the spike's profile (drawn over the view, another
    // star's line) and were set aside: their middles, their pixels, and how many pieces could be
    // measured at all.
    std::vector<ImagePoint> setAside;
    int setAsidePixels = 0;
    int piecesExamined = 0;

    SpikeLine line() const;
};

// Where the fit must not look: the star's core, and the other spikes near their crossing.
struct KeepOut
{
    ImagePoint star;
    double starRadius = 0.0;
    std::vector<FittedSpike> others;
};

// Measures one spike at full resolution. The strip along the current line is cut into short
// pieces; in each, the spike's position across the strip is the intensity centroid of the
// pixels in a window about the line, after subtracting a sky fitted as a straight line across
// the bands either side of the window. The centroid, not a peak: far from focus the
// cross-profile is lopsided and only its centroid stays on the geometric line. Pixel centres
// weighted by pixel values give the centroid of a pixel-integrated profile without bias. A
// piece reaching off the frame is dropped whole. A piece with ignored pixels in its window
// (the guide's centre line along the spike) cannot take a centroid, which the hole would pull;
// it is centred by the profile's mirror symmetry instead, and such pieces are used only when
// there are enough of them and together they show no lopsided profile, which would move a
// symmetric centre off the centroid. The positions then get a weighted line fit, and the line
// is re-centred and measured again.
class SpikeFitter
{
  public:
    // Without readThroughHoles, pieces with ignored pixels in their window are dropped whole.
    // `scale` is the pattern's size against an ordinary one (spikes about 1.3 px sigma): the
    // pieces, the sky's bands and the widest window grow with it.
    // `kinds` is the frame's, shared by every fit of a reading.
    SpikeFitter(const FocusImage &image, double pixelNoise, PixelKinds &kinds,
                bool readThroughHoles = true, double scale = 1.0);
    ~SpikeFitter();
    SpikeFitter(const SpikeFitter &) = delete;
    SpikeFitter &operator=(const SpikeFitter &) = delete;

    double scale() const { return scale_; }
    double pieceLength() const { return pieceLength_; }

    // With `screen`, pieces whose pixels do not follow the spike's profile are set aside
    // (ProfileOutliers); the first, coarse rounds of a fit may go without.
    FittedSpike refine(const FittedSpike &start, const KeepOut &keepOut, double reach,
                       bool adaptWidth, bool screen = true) const;

  private:
    struct Piece;
    struct Sampled
    {
        std::vector<ProfileSample> samples;
        double profileWidth = 0.0; // RMS, from the pieces without a hole
        double profileSkewness = 0.0;
        bool lopsidedUnderHole = false;
        bool throughHoles = false;
        std::vector<double> setAside; // the pieces set aside, by their place along the line
        int setAsidePixels = 0;
        int examined = 0; // pieces that could be measured
    };
    // A piece that could be measured: its centroid, and its light and moments for the width.
    struct Candidate
    {
        int piece;
        ProfileSample sample;
        double flux, m2, m3;
    };
    struct Measured
    {
        std::vector<Candidate> candidates;
        std::vector<PieceProfile> profiles;       // the candidates' pixels, for the screen
        std::vector<ProfileSample> hiddenSamples; // centred through a hole
        std::vector<double> tails;                // and their tails' imbalance
    };
    Sampled sample(const FittedSpike &line, const KeepOut &keepOut, double reach,
                   bool screen) const;
    // The pieces of the strip, empty, in the fitter's own buffers (pieces_).
    std::vector<Piece> &layPieces(const FittedSpike &line, const KeepOut &keepOut, double reach,
                                  bool screen) const;
    // Adds the strip's pixels within [tFrom, tTo) to the pieces' sums.
    void walk(const FittedSpike &line, const KeepOut &keepOut, double reach, double tFrom,
              double tTo, bool screen, std::vector<Piece> &pieces) const;
    Measured measure(const std::vector<Piece> &pieces, double inner, double reach) const;
    // Which candidates to set aside; `ts` is the star's place along the line.
    std::vector<bool> setAside(const Measured &measured, double outer, double ts,
                               bool screen) const;
    SymmetricCentre centreThroughHole(const Piece &piece, double c0, double c1,
                                      double halfWidth) const;
    // Near the star the whole strip (`halfWidth`, bands included) is kept out; where another
    // spike crosses, the window (`windowHalfWidth`) only: band pixels in the other spike's window
    // are passed over instead (inOtherWindow), so that the sky is still measured beside it.
    bool keptOut(const FittedSpike &line, double t0, double t1, double halfWidth,
                 double windowHalfWidth, const KeepOut &keepOut) const;
    bool inOtherWindow(const KeepOut &keepOut, int x, int y) const;
    bool nearOther(const FittedSpike &line, double t0, double t1, double halfWidth,
                   const KeepOut &keepOut) const;

    const FocusImage &image_;
    PixelKinds &kinds_;
    mutable ProfileScreenBuffers screenBuffers_;
    mutable std::vector<Piece> pieces_; // the last fit's, their buffers kept for the next
    double noise_;
    bool readThroughHoles_;
    double scale_;
    double pieceLength_;
    double bandWidth_;
};

} // namespace focus
