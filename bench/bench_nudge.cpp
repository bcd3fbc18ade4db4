// How fast an arrow held on the panel moves the overlay, for each speed choice, against the
// speed the choice names. Run on a screen wide enough that no bound is met on the way.
#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "guide/Nudge.h"
#include "support/RealForms.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{
constexpr int HeldMilliseconds = 2500;

void ChooseSpeed(int item)
{
    Form2->RadioGroup1->findChildren<QAbstractButton *>().at(item)->click();
    RealForms::ProcessEvents();
}

// Holds the right arrow for a while, starting from the leftmost place the overlay may take.
void BM_Nudge(benchmark::State &state)
{
    const int item = static_cast<int>(state.range(0));
    const int nominal = 1000 / guide::NudgeIntervalForSpeed(item);
    ChooseSpeed(item);
    const int startLeft = Form1->Left();
    double pixelsPerSecond = 0;
    for (auto _ : state)
    {
        Form1->SetLeft(Form1->NudgeLimits.minLeft);
        RealForms::ProcessEvents();
        const int from = Form1->Left();
        QElapsedTimer held;
        held.start();
        Form2->SpeedButton4MouseDown(Form2->SpeedButton4, TMouseButton::mbLeft, {}, 0, 0);
        RealForms::RunLoopFor(HeldMilliseconds);
        Form2->SpeedButton1MouseUp(Form2->SpeedButton4, TMouseButton::mbLeft, {}, 0, 0);
        const double seconds = static_cast<double>(held.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        pixelsPerSecond = (Form1->Left() - from) / seconds;
    }
    Form1->SetLeft(startLeft);
    ChooseSpeed(1);
    state.counters["px_per_s"] = pixelsPerSecond;
    state.counters["nominal_px_per_s"] = nominal;
    state.counters["of_nominal"] = pixelsPerSecond / nominal;
    state.counters["room_px"] = Form1->NudgeLimits.maxLeft - Form1->NudgeLimits.minLeft;
}
BENCHMARK(BM_Nudge)->ArgName("speed")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kSecond);
} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RealForms forms;
    if (!forms.Shown())
    {
        std::fprintf(stderr, "The forms did not reach the screen.\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
