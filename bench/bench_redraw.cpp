// The cost of one redraw of the guide as a slider drag causes it, on a real X server: the
// picture, the window's see-through shape and the repaint, until the server has them all.
#include "MainForm.h"
#include "SparvelMaskControls.h"
#include "support/CpuShares.h"
#include "support/RealForms.h"
#include "support/WhiteWindow.h"

#include <QElapsedTimer>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace
{
// Coarse positions back and forth over the slider's range, one step at a time, as a drag.
int NextCoarse()
{
    static int step = 0;
    const int range = Form2->TrackBar2->maximum() - Form2->TrackBar2->minimum();
    const int phase = step++ % (2 * range);
    return Form2->TrackBar2->minimum() + (phase <= range ? phase : 2 * range - phase);
}

void SetSize(int position)
{
    Form2->TrackBar1->SetPosition(position);
    RealForms::RoundTrip();
    RealForms::ProcessEvents();
}

void Side(benchmark::State &state)
{
    state.counters["side"] = Form1->Height();
}

// One slider report: the handler redraws synchronously; the round trip makes sure the shape
// and the pixels have reached the server. What the redraw causes later (exposures of newly
// shown pixels) is dispatched untimed, as the loop would before the next report.
void BM_Redraw(benchmark::State &state)
{
    SetSize(static_cast<int>(state.range(0)));
    CpuShares cpu;
    for (auto _ : state)
    {
        const int coarse = NextCoarse();
        cpu.Start();
        QElapsedTimer timer;
        timer.start();
        Form2->TrackBar2->SetPosition(coarse);
        RealForms::RoundTrip();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) * 1e-9);
        cpu.Stop();
        RealForms::ProcessEvents();
    }
    cpu.Report(state);
    SetSize(30);
    Side(state);
}
BENCHMARK(BM_Redraw)->ArgName("size")->Arg(30)->Arg(100)->UseManualTime()->Unit(
    benchmark::kMicrosecond);

// The same with the events the redraw causes dispatched inside the time: a drag step in all.
void BM_RedrawStep(benchmark::State &state)
{
    SetSize(static_cast<int>(state.range(0)));
    CpuShares cpu;
    cpu.Start();
    for (auto _ : state)
    {
        Form2->TrackBar2->SetPosition(NextCoarse());
        RealForms::RoundTrip();
        RealForms::ProcessEvents();
    }
    cpu.Stop();
    cpu.Report(state);
    SetSize(30);
    Side(state);
}
BENCHMARK(BM_RedrawStep)->ArgName("size")->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

// The floor of a naive full clear: the overlay's whole frame filled white once.
void BM_FillWhite(benchmark::State &state)
{
    QImage frame(Form1->Width(), Form1->Height(), QImage::Format_RGB32);
    for (auto _ : state)
    {
        frame.fill(Qt::white);
        benchmark::DoNotOptimize(frame.constBits());
        benchmark::ClobberMemory();
    }
    Side(state);
}
BENCHMARK(BM_FillWhite)->Unit(benchmark::kMicrosecond);

// A window of the overlay's size cleared white and put on the screen in full.
void BM_FullRepaint(benchmark::State &state)
{
    WhiteWindow window(Form1->Height());
    window.move(Form1->pos());
    window.show();
    RealForms::RunLoopFor(200);
    for (auto _ : state)
    {
        window.repaint();
        RealForms::RoundTrip();
    }
    window.hide();
    RealForms::RunLoopFor(100);
    Side(state);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);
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
