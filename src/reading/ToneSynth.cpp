#include "reading/ToneSynth.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace reading
{

namespace
{
constexpr double FullScale = std::numeric_limits<std::int16_t>::max();
constexpr double FadeSeconds = 0.005;
} // namespace

ToneSynth::ToneSynth(int sampleRate) : m_rate(sampleRate > 0 ? sampleRate : 48000) {}

void ToneSynth::Render(std::int16_t *out, int count)
{
    for (int i = 0; i < count; ++i)
    {
        switch (m_cue.kind)
        {
        case ToneCue::Kind::Silent:
            m_clicked = false;
            m_steadyLevel = 0.0;
            out[i] = 0;
            break;
        case ToneCue::Kind::Clicks:
            m_steadyLevel = 0.0;
            out[i] = ClickSample();
            break;
        case ToneCue::Kind::Steady:
            m_clicked = false;
            out[i] = SteadySample();
            break;
        }
    }
}

std::int16_t ToneSynth::ClickSample()
{
    const auto period = static_cast<std::int64_t>(std::lround(m_rate / m_cue.clicksPerSecond));
    if (!m_clicked || m_sinceClick >= period)
    {
        m_clicked = true;
        m_sinceClick = 0;
        m_phase = 0.0;
    }
    const double t = double(m_sinceClick++) / m_rate;
    if (t >= ClickSeconds)
        return 0;
    // A raised-cosine envelope over the burst.
    const double envelope = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / ClickSeconds);
    m_phase += 2.0 * std::numbers::pi * ClickHz / m_rate;
    return static_cast<std::int16_t>(
        std::lround(FullScale * Amplitude * envelope * std::sin(m_phase)));
}

std::int16_t ToneSynth::SteadySample()
{
    m_steadyLevel = std::min(1.0, m_steadyLevel + 1.0 / (FadeSeconds * m_rate));
    m_phase =
        std::fmod(m_phase + 2.0 * std::numbers::pi * SteadyHz / m_rate, 2.0 * std::numbers::pi);
    return static_cast<std::int16_t>(
        std::lround(FullScale * Amplitude * m_steadyLevel * std::sin(m_phase)));
}

} // namespace reading
