#include "reading/FocusTone.h"
#include "reading/SynthDevice.h"
#include "reading/ToneSynth.h"

#include <QTest>
#include <cmath>
#include <vector>

using reading::FocusTone;
using reading::SynthDevice;
using reading::ToneCue;
using reading::ToneSynth;

Q_DECLARE_METATYPE(ToneCue::Kind)
Q_DECLARE_METATYPE(std::optional<double>)

namespace
{
constexpr int Rate = 8000;

std::vector<std::int16_t> Render(ToneSynth &synth, double seconds)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * Rate));
    synth.Render(samples.data(), int(samples.size()));
    return samples;
}

// Clicks heard: bursts separated by at least 5 ms of silence.
int CountBursts(const std::vector<std::int16_t> &samples)
{
    int bursts = 0;
    int quiet = Rate; // as if silent before
    for (std::int16_t s : samples)
    {
        if (std::abs(s) > 200)
        {
            if (quiet >= Rate / 200)
                ++bursts;
            quiet = 0;
        }
        else
            ++quiet;
    }
    return bursts;
}

// The longest run of near-silent samples.
int LongestQuiet(const std::vector<std::int16_t> &samples)
{
    int longest = 0;
    int run = 0;
    for (std::int16_t s : samples)
    {
        run = std::abs(s) > 200 ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}
} // namespace

// The sound to focus by: which cue a reading gives, and what the cue sounds like, without an
// audio device.
class FocusSound : public QObject
{
    Q_OBJECT

  private slots:
    void cueForAReading_data();
    void cueForAReading();
    void clicksComeFasterAsTheErrorFalls();
    void fallsSilentWhenReadingsStop();
    void clicksSoundAtTheirRate_data();
    void clicksSoundAtTheirRate();
    void steadyToneHasNoGapAndSilenceIsSilent();
    void deviceStreamsTheCueItIsGiven();
};

void FocusSound::cueForAReading_data()
{
    QTest::addColumn<bool>("hasNumber");
    QTest::addColumn<std::optional<double>>("mean");
    QTest::addColumn<ToneCue::Kind>("kind");
    QTest::newRow("in focus") << true << std::optional(0.15) << ToneCue::Kind::Steady;
    QTest::newRow("in focus, negative") << true << std::optional(-0.2) << ToneCue::Kind::Steady;
    QTest::newRow("out of focus") << true << std::optional(1.0) << ToneCue::Kind::Clicks;
    // An old mean in the tolerance must not sound like focus once the star is lost.
    QTest::newRow("newest reading without number")
        << false << std::optional(0.05) << ToneCue::Kind::Silent;
    QTest::newRow("no mean") << true << std::optional<double>() << ToneCue::Kind::Silent;
    QTest::newRow("not a number") << true << std::optional(std::nan("")) << ToneCue::Kind::Silent;
}

void FocusSound::cueForAReading()
{
    QFETCH(bool, hasNumber);
    QFETCH(std::optional<double>, mean);
    QFETCH(ToneCue::Kind, kind);
    QCOMPARE(FocusTone::CueFor(hasNumber, mean, 0.2).kind, kind);
}

void FocusSound::clicksComeFasterAsTheErrorFalls()
{
    double previous = 0.0;
    for (double error : {50.0, 8.0, 3.0, 1.0, 0.5, 0.25, 0.21})
    {
        const ToneCue cue = FocusTone::CueFor(true, -error, 0.2);
        QCOMPARE(cue.kind, ToneCue::Kind::Clicks);
        QVERIFY2(cue.clicksPerSecond > previous, qPrintable(QString::number(error)));
        QVERIFY(cue.clicksPerSecond >= FocusTone::SlowestClicks);
        QVERIFY(cue.clicksPerSecond <= FocusTone::FastestClicks);
        previous = cue.clicksPerSecond;
    }
}

void FocusSound::fallsSilentWhenReadingsStop()
{
    FocusTone tone;
    QCOMPARE(tone.CueAt(0).kind, ToneCue::Kind::Silent); // nothing given yet
    tone.Update(10'000, {ToneCue::Kind::Steady, 0.0});
    QCOMPARE(tone.CueAt(10'500).kind, ToneCue::Kind::Steady);
    QCOMPARE(tone.CueAt(10'000 + FocusTone::SilentAfterMs + 1).kind, ToneCue::Kind::Silent);
}

void FocusSound::clicksSoundAtTheirRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::newRow("slowest") << FocusTone::SlowestClicks;
    QTest::newRow("middle") << 4.0;
    QTest::newRow("fastest") << FocusTone::FastestClicks;
}

void FocusSound::clicksSoundAtTheirRate()
{
    QFETCH(double, rate);
    ToneSynth synth(Rate);
    synth.SetCue({ToneCue::Kind::Clicks, rate});
    const std::vector<std::int16_t> samples = Render(synth, 4.0);
    QCOMPARE(CountBursts(samples), int(std::lround(4.0 * rate)));
    // Clicks, not a tone: silent most of the time.
    QVERIFY(LongestQuiet(samples) > Rate / rate / 2);

    // Faster without a stumble: the next click comes no later than the new period.
    synth.SetCue({ToneCue::Kind::Clicks, FocusTone::FastestClicks});
    const std::vector<std::int16_t> faster = Render(synth, 1.0);
    QCOMPARE(CountBursts(faster), int(FocusTone::FastestClicks));
}

void FocusSound::steadyToneHasNoGapAndSilenceIsSilent()
{
    ToneSynth synth(Rate);
    synth.SetCue({ToneCue::Kind::Steady, 0.0});
    const std::vector<std::int16_t> steady = Render(synth, 1.0);
    // A tone at 660 Hz crosses zero, but never rests there for a click's gap.
    QVERIFY(LongestQuiet(std::vector(steady.begin() + Rate / 50, steady.end())) < 4);
    synth.SetCue({});
    const std::vector<std::int16_t> silent = Render(synth, 0.5);
    QVERIFY(std::all_of(silent.begin(), silent.end(), [](std::int16_t s) { return s == 0; }));
}

void FocusSound::deviceStreamsTheCueItIsGiven()
{
    SynthDevice device(Rate);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QVERIFY(device.bytesAvailable() > 0);
    device.SetCue({ToneCue::Kind::Clicks, 2.0});
    const QByteArray bytes = device.read(Rate * 2 * 2); // two seconds of 16-bit samples
    QCOMPARE(bytes.size(), Rate * 2 * 2);
    const auto *data = reinterpret_cast<const std::int16_t *>(bytes.constData());
    QCOMPARE(CountBursts(std::vector(data, data + Rate * 2)), 4);
    device.SetCue({});
    const QByteArray quiet = device.read(Rate);
    QVERIFY(std::all_of(quiet.begin(), quiet.end(), [](char c) { return c == 0; }));
}

QTEST_APPLESS_MAIN(FocusSound)
#include "tst_FocusSound.moc"
