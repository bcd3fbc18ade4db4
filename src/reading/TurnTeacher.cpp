#include "reading/TurnTeacher.h"

#include "focus/SignContinuity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace reading
{

namespace
{
constexpr std::size_t RecentKept = 5;
constexpr std::int64_t RecentSpanMs = 1500;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
} // namespace

double TurnTeacher::AngleApart(double a, double b)
{
    double d = std::fmod(a - b, 180.0);
    if (d > 90.0)
        d -= 180.0;
    else if (d <= -90.0)
        d += 180.0;
    return d;
}

double TurnTeacher::AlongTaughtNormal(double error, double phi) const
{
    return focus::ErrorOnBranch(error, phi, m_phi);
}

void TurnTeacher::Add(std::int64_t timeMs, std::optional<double> focusError, double sigma,
                      double phiCentral)
{
    if (!focusError)
        return;
    const Recent reading{timeMs, *focusError, sigma, phiCentral};
    m_recent.push_back(reading);
    while (m_recent.size() > RecentKept || timeMs - m_recent.front().timeMs > RecentSpanMs)
        m_recent.pop_front();
    if (m_state != State::Untaught && std::abs(AngleApart(phiCentral, m_phi)) > MaskTurnedDegrees)
    {
        m_state = State::Untaught;
        m_ending = Ending::MaskTurned;
        return;
    }
    if (m_state == State::Watching)
        Watch(reading);
}

void TurnTeacher::Watch(const Recent &reading)
{
    if (reading.timeMs - m_startMs > GiveUpAfterMs)
    {
        m_state = State::Untaught;
        m_ending = Ending::NoChangeSeen;
        return;
    }
    const double change = AlongTaughtNormal(reading.error, reading.phi) - m_startError;
    const double needed =
        std::max(SmallestChange, ChangeSigmas * std::hypot(reading.sigma, m_startSigma));
    const int sign = std::abs(change) >= needed ? (change > 0 ? 1 : -1) : 0;
    // A single reading can jump; the lesson takes a change that several agree on.
    m_agreeing = sign != 0 && sign == m_agreeingSign ? m_agreeing + 1 : (sign != 0 ? 1 : 0);
    m_agreeingSign = sign;
    if (m_agreeing >= ReadingsToAgree)
    {
        m_inwardSign = sign;
        m_state = State::Taught;
        m_ending = Ending::None;
    }
}

bool TurnTeacher::StartTeaching(std::int64_t nowMs)
{
    while (!m_recent.empty() && nowMs - m_recent.front().timeMs > RecentSpanMs)
        m_recent.pop_front();
    if (m_recent.size() < ReadingsToAgree)
    {
        m_state = State::Untaught;
        m_ending = Ending::NoReadings;
        return false;
    }
    m_phi = m_recent.back().phi;
    std::vector<double> errors;
    std::vector<double> sigmas;
    for (const Recent &r : m_recent)
    {
        errors.push_back(AlongTaughtNormal(r.error, r.phi));
        sigmas.push_back(r.sigma);
    }
    m_startError = Median(errors);
    m_startSigma = Median(sigmas);
    m_startMs = nowMs;
    m_agreeing = 0;
    m_agreeingSign = 0;
    m_state = State::Watching;
    m_ending = Ending::None;
    return true;
}

void TurnTeacher::Forget()
{
    m_state = State::Untaught;
    m_ending = Ending::None;
}

TurnTeacher::Advice TurnTeacher::AdviceFor(std::optional<double> focusError, double phiCentral,
                                           double tolerance) const
{
    if (m_state != State::Taught || !focusError)
        return Advice::None;
    if (std::abs(AngleApart(phiCentral, m_phi)) > MaskTurnedDegrees)
        return Advice::None;
    const double error = AlongTaughtNormal(*focusError, phiCentral);
    if (std::abs(error) <= tolerance)
        return Advice::Hold;
    // Inward moves the error by m_inwardSign; to bring it to zero it must move by -error.
    return -error * m_inwardSign > 0 ? Advice::Inward : Advice::Outward;
}

} // namespace reading
