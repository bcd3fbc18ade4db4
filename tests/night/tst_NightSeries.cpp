#include "night/NightSeries.h"

#include <QTest>
#include <cmath>
#include <random>

using night::FitNight;
using night::NightFit;
using night::NightFrame;

// The night's fit on frames generated from a known px per step, filter offsets and drift:
// the numbers within their sigma as often as sigmas promise, frames far off set aside, and
// nights that cannot tell a number give none, with the reason.
class NightSeriesTest : public QObject
{
    Q_OBJECT

  private slots:
    void generatedNightsWithinTheirSigma();
    void framesFarOffAreSetAside();
    void oneFocuserPositionGivesNoSteps();
    void oneTemperatureGivesNoDrift_data();
    void oneTemperatureGivesNoDrift();
    void focuserFollowingTheTemperatureGivesNoDrift();
    void tooFewFrames();
};

namespace
{

struct Truth
{
    double pxPerStep = -0.045;
    double stepsPerDegree = -9.5;
    double bestFocus = 10000.0; // the first filter's, at the first frame's temperature
    std::vector<std::string> filters{"L", "R", "G", "B", "Ha"};
    std::vector<double> offsets{0.0, 14.0, -6.0, 22.0, -35.0};
};

struct NightPlan
{
    int frames = 120;
    double startTemperature = 12.0;
    double endTemperature = 5.0;
    int framesBetweenRefocus = 25;
    double autofocusScatter = 20.0; // steps
    bool withTemperature = true;
};

// Frames cycling through the filters while the temperature falls; the focuser is refocused
// on the first filter every few frames, with an autofocus run's scatter, and not moved
// between filters.
std::vector<NightFrame> MakeNight(const Truth &truth, const NightPlan &plan, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> sigmas(0.03, 0.12);
    std::vector<NightFrame> frames;
    double position = 0.0;
    double t0 = plan.startTemperature;
    for (int i = 0; i < plan.frames; ++i)
    {
        const double share = double(i) / double(plan.frames - 1);
        const double temperature = plan.startTemperature +
                                   (plan.endTemperature - plan.startTemperature) * share +
                                   0.2 * std::sin(7.0 * share);
        if (i == 0)
            t0 = temperature;
        const double drift = truth.stepsPerDegree * (temperature - t0);
        if (i % plan.framesBetweenRefocus == 0)
            position = std::round(truth.bestFocus + drift + plan.autofocusScatter * unit(random));
        const std::size_t f = std::size_t(i) % truth.filters.size();
        NightFrame frame;
        frame.label = "frame" + std::to_string(i);
        frame.filter = truth.filters[f];
        frame.position = position;
        if (plan.withTemperature)
            frame.temperature = temperature;
        frame.focusErrorSigma = sigmas(random);
        frame.focusError =
            truth.pxPerStep * (position - truth.bestFocus - truth.offsets[f] - drift) +
            frame.focusErrorSigma * unit(random);
        frames.push_back(frame);
    }
    return frames;
}

} // namespace

void NightSeriesTest::generatedNightsWithinTheirSigma()
{
    const Truth truth;
    std::vector<double> pulls;
    double worst = 0.0;
    for (unsigned seed = 1; seed <= 300; ++seed)
    {
        const NightFit fit = FitNight(MakeNight(truth, NightPlan{}, seed));
        QVERIFY2(fit.reason.empty(), fit.reason.c_str());
        QVERIFY(fit.pxPerStep.estimate && fit.stepsPerDegree.estimate);
        QCOMPARE(fit.referenceFilter, std::string("L"));
        QCOMPARE(fit.filters.size(), truth.filters.size());
        const auto pull = [&](const night::Estimate &e, double value)
        {
            pulls.push_back((e.value - value) / e.sigma);
            worst = std::max(worst, std::abs(pulls.back()));
        };
        pull(*fit.pxPerStep.estimate, truth.pxPerStep);
        pull(*fit.stepsPerDegree.estimate, truth.stepsPerDegree);
        for (std::size_t f = 1; f < truth.filters.size(); ++f)
        {
            QCOMPARE(fit.filters[f].name, truth.filters[f]);
            QVERIFY(fit.filters[f].offsetSteps.estimate && fit.filters[f].focusErrorPx.estimate);
            pull(*fit.filters[f].offsetSteps.estimate, truth.offsets[f]);
            pull(*fit.filters[f].focusErrorPx.estimate, -truth.pxPerStep * truth.offsets[f]);
            pull(*fit.filters[f].bestFocusSteps.estimate, truth.bestFocus + truth.offsets[f]);
        }
        pull(*fit.filters[0].bestFocusSteps.estimate, truth.bestFocus);
    }
    const double within2 = double(std::count_if(pulls.begin(), pulls.end(),
                                                [](double p) { return std::abs(p) < 2; })) /
                           double(pulls.size());
    qInfo("%zu pulls: %.1f %% within 2 sigma, the worst %.2f sigma", pulls.size(), 100 * within2,
          worst);
    QVERIFY(within2 >= 0.95);
    QVERIFY(worst < 4.0);
    // Sigmas not grossly too large either: a fit that claimed little would pass the above.
    QVERIFY(within2 <= 0.99);
}

void NightSeriesTest::framesFarOffAreSetAside()
{
    const Truth truth;
    std::vector<NightFrame> frames = MakeNight(truth, NightPlan{}, 7);
    frames[10].focusError += 4.0; // a gust of wind, a satellite across a spike
    frames[61].focusError -= 3.0;
    const NightFit fit = FitNight(frames);
    QCOMPARE(fit.setAside.size(), std::size_t(2));
    QVERIFY(std::count(fit.setAside.begin(), fit.setAside.end(), "frame10") == 1);
    QVERIFY(std::count(fit.setAside.begin(), fit.setAside.end(), "frame61") == 1);
    QCOMPARE(fit.framesUsed, 118);
    const night::Estimate k = *fit.pxPerStep.estimate;
    QVERIFY(std::abs(k.value - truth.pxPerStep) < 4 * k.sigma);
    const night::Estimate d = *fit.stepsPerDegree.estimate;
    QVERIFY(std::abs(d.value - truth.stepsPerDegree) < 4 * d.sigma);
}

void NightSeriesTest::oneFocuserPositionGivesNoSteps()
{
    NightPlan plan;
    plan.framesBetweenRefocus = 1000; // never refocused
    plan.withTemperature = false;
    const NightFit fit = FitNight(MakeNight(Truth{}, plan, 3));
    QVERIFY(!fit.pxPerStep.estimate);
    QVERIFY(fit.pxPerStep.reason.find("one focuser position") != std::string::npos);
    QVERIFY(!fit.stepsPerDegree.estimate && !fit.stepsPerDegree.reason.empty());
    for (const night::FilterFit &filter : fit.filters)
    {
        QVERIFY(!filter.offsetSteps.estimate && !filter.offsetSteps.reason.empty());
        QVERIFY(!filter.focusErrorPx.estimate && !filter.focusErrorPx.reason.empty());
    }
}

void NightSeriesTest::oneTemperatureGivesNoDrift_data()
{
    QTest::addColumn<double>("endTemperature");
    QTest::addColumn<bool>("withTemperature");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no temperature in the headers") << 5.0 << false << "no focuser temperature";
    QTest::newRow("one temperature all night") << 12.0 << true << "all along";
    QTest::newRow("a spread sensors cannot resolve") << 11.9 << true << "within";
}

// Without a drift to fit, a night at one temperature still gives px per step and the
// offsets.
void NightSeriesTest::oneTemperatureGivesNoDrift()
{
    QFETCH(double, endTemperature);
    QFETCH(bool, withTemperature);
    QFETCH(QString, reason);
    Truth truth;
    NightPlan plan;
    plan.endTemperature = endTemperature;
    plan.withTemperature = withTemperature;
    // A drift that stayed out of the frames: one temperature, or none to follow.
    truth.stepsPerDegree = withTemperature ? truth.stepsPerDegree : 0.0;
    // The sine wobble alone spans 0.4 C; one temperature means none at all.
    std::vector<NightFrame> frames = MakeNight(truth, plan, 5);
    if (endTemperature == plan.startTemperature)
        for (NightFrame &frame : frames)
            frame.temperature = 12.0;
    const NightFit fit = FitNight(frames);
    QVERIFY(!fit.stepsPerDegree.estimate);
    QVERIFY2(QString::fromStdString(fit.stepsPerDegree.reason).contains(reason),
             fit.stepsPerDegree.reason.c_str());
    QVERIFY(fit.pxPerStep.estimate);
    const night::Estimate k = *fit.pxPerStep.estimate;
    QVERIFY(std::abs(k.value - truth.pxPerStep) < 4 * k.sigma);
    for (std::size_t f = 1; f < truth.filters.size(); ++f)
    {
        const night::Estimate offset = *fit.filters[f].offsetSteps.estimate;
        QVERIFY(std::abs(offset.value - truth.offsets[f]) < 4 * offset.sigma + 0.5);
    }
}

// The suite's own temperature compensation moved the focuser exactly with the temperature:
// a drift in the readings cannot be told from a step.
void NightSeriesTest::focuserFollowingTheTemperatureGivesNoDrift()
{
    std::vector<NightFrame> frames = MakeNight(Truth{}, NightPlan{}, 9);
    for (NightFrame &frame : frames)
        frame.position = 10000.0 + 8.0 * (*frame.temperature - 12.0);
    const NightFit fit = FitNight(frames);
    QVERIFY(!fit.stepsPerDegree.estimate);
    QVERIFY2(fit.stepsPerDegree.reason.find("temperature compensation") != std::string::npos,
             fit.stepsPerDegree.reason.c_str());
}

void NightSeriesTest::tooFewFrames()
{
    std::vector<NightFrame> frames = MakeNight(Truth{}, NightPlan{}, 2);
    frames.resize(1);
    for (const std::vector<NightFrame> &night : {std::vector<NightFrame>{}, frames})
    {
        const NightFit fit = FitNight(night);
        QVERIFY(!fit.reason.empty());
        QVERIFY(!fit.pxPerStep.estimate && !fit.pxPerStep.reason.empty());
        QVERIFY(!fit.stepsPerDegree.estimate && !fit.stepsPerDegree.reason.empty());
        QVERIFY(fit.filters.empty());
    }
}

QTEST_APPLESS_MAIN(NightSeriesTest)
#include "tst_NightSeries.moc"
