#pragma once

#include "SimulatedFocuser.h"
#include "autofocus/FocusCamera.h"

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace autofocustest
{

// What the simulated optics do: e = pxPerStep * (optical position - bestFocus), read with
// Gaussian noise whose sigma (also reported) grows with |e|.
struct OpticsSetup
{
    double bestFocus = 30000.0;
    double pxPerStep = 0.002;
    double sigmaNearFocus = 0.03;
    double sigmaPerPixel = 0.01;   // added to sigma per pixel of |e|
    double noiseScale = 1.0;       // the noise's real sigma over the reported one
    double curvature = 0.0;        // the reading's scale drifts: e + curvature * e * |e|
    double missingChance = 0.0;    // of a frame giving no reading
    double readableLimitPx = 10.0; // further out the spikes are lost
    double flatFocusErrorPx = 0.0; // added to every reading (a slope of 0 reads this)
    // Exposures shiftFromExposure to shiftToExposure (from 1) read shiftPx off: another star,
    // a gust; 0: none.
    int shiftFromExposure = 0;
    int shiftToExposure = 0;
    double shiftPx = 0.0;
    // The central spike's angle (degrees, any value), its turn per exposure and its wobble
    // (rms): the reading gives it folded into [0, 180), with e along the normal there, as
    // the reader does.
    double spikeAngle = 30.0;
    double spikeTurnPerExposure = 0.0;
    double spikeWobble = 0.0;
    int failOnExposure = 0; // this exposure fails; 0: none
    int stopOnExposure = 0; // this exposure sets `stopFlag` and returns Stopped
    std::atomic<bool> *stopFlag = nullptr;
    focus::FrameOptics optics;
    std::uint64_t seed = 1;
};

// Where the focuser stood when an exposure was taken.
struct ExposureRecord
{
    int motor = 0;
    double optical = 0.0;
    int lastDirection = 0;
    long runSinceReversal = 0;
    double trueFocusError = 0.0;
    std::size_t commandsBefore = 0; // moves commanded before this exposure
};

class SimulatedCamera : public autofocus::FocusCamera
{
  public:
    SimulatedCamera(const SimulatedFocuser &focuser, const OpticsSetup &setup);

    autofocus::Exposure expose(double seconds) override;

    double trueFocusError() const;
    const std::vector<ExposureRecord> &records() const { return records_; }

  private:
    void foldSpikeAngle(focus::FocusReading &reading, int number);

    const SimulatedFocuser &focuser_;
    OpticsSetup setup_;
    std::mt19937_64 random_;
    std::vector<ExposureRecord> records_;
};

} // namespace autofocustest
