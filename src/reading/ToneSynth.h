#pragma once

#include "reading/FocusTone.h"

#include <cstdint>

namespace reading
{

// The samples of a cue, 16-bit mono: each click a short tone burst with soft edges (a hard
// edge would itself click, and the steady tone must not sound like one), the steady tone a
// continuous lower tone. A change of cue takes effect with the next sample; a change of rate
// keeps the time since the last click, so that the clicks speed up without a stumble.
class ToneSynth
{
  public:
    static constexpr double ClickSeconds = 0.025;
    static constexpr double ClickHz = 1000.0;
    static constexpr double SteadyHz = 660.0;
    static constexpr double Amplitude = 0.4; // of full scale

    explicit ToneSynth(int sampleRate);

    void SetCue(const ToneCue &cue) { m_cue = cue; }
    const ToneCue &Cue() const { return m_cue; }
    int SampleRate() const { return m_rate; }
    void Render(std::int16_t *out, int count);

  private:
    std::int16_t ClickSample();
    std::int16_t SteadySample();

    int m_rate;
    ToneCue m_cue;
    double m_phase = 0.0;          // of the tone, radians
    std::int64_t m_sinceClick = 0; // samples since the last click began
    bool m_clicked = false;
    double m_steadyLevel = 0.0; // fades in and out over a few milliseconds
};

} // namespace reading
