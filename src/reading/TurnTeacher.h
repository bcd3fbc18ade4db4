#pragma once

#include <cstdint>
#include <deque>
#include <optional>

namespace reading
{

// Which way to turn the focuser. The sign of the focus error depends on how the mask sits in
// the telescope and which way the focuser was built, so it is learned, in one step: the user
// asks to teach, turns the focuser a little inward, and the change of the error says which
// sign "inward" has. That holds while the mask stays put; once the central spike's angle has
// moved by more than a few degrees the mask was turned, and the teacher asks again. A central
// spike wrapping past 0/180 degrees flips the error's normal, and the lesson flips with it.
class TurnTeacher
{
  public:
    enum class State
    {
        Untaught,
        Watching, // asked to turn inward; waiting for the error to move
        Taught,
    };
    enum class Advice
    {
        None, // not taught, or no number
        Inward,
        Outward,
        Hold, // within the tolerance
    };

    static constexpr double MaskTurnedDegrees = 3.0;
    static constexpr double SmallestChange = 0.3; // px, and at least ChangeSigmas sigmas
    static constexpr double ChangeSigmas = 4.0;
    static constexpr int ReadingsToAgree = 3;
    static constexpr std::int64_t GiveUpAfterMs = 30'000;

    // Every reading, with a number or without.
    void Add(std::int64_t timeMs, std::optional<double> focusError, double sigma,
             double phiCentral);
    // "Turn the focuser a little inward now": the error of the last readings is the start.
    // False when there are too few recent readings to start from.
    bool StartTeaching(std::int64_t nowMs);
    void Forget();

    State CurrentState() const { return m_state; }
    // Why the last lesson ended without being learned, or was forgotten; empty otherwise.
    enum class Ending
    {
        None,
        NoChangeSeen,
        MaskTurned,
        NoReadings,
    };
    Ending LastEnding() const { return m_ending; }

    Advice AdviceFor(std::optional<double> focusError, double phiCentral, double tolerance) const;

  private:
    struct Recent
    {
        std::int64_t timeMs;
        double error;
        double sigma;
        double phi;
    };
    // The error as measured along the normal the lesson was taken on.
    double AlongTaughtNormal(double error, double phi) const;
    static double AngleApart(double a, double b); // signed, within (-90, 90]
    void Watch(const Recent &reading);

    State m_state = State::Untaught;
    Ending m_ending = Ending::None;
    std::deque<Recent> m_recent;
    double m_startError = 0.0;
    double m_startSigma = 0.0;
    double m_phi = 0.0; // the central spike's angle when the lesson began
    std::int64_t m_startMs = 0;
    int m_agreeing = 0;
    int m_agreeingSign = 0;
    int m_inwardSign = 0; // the sign of the change inward makes, along the normal at m_phi
};

} // namespace reading
