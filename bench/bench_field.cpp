// The field map of a 26-megapixel frame (6248 x 4176, as an IMX571 sensor gives), every star
// read and the plane fitted, against a plain pass over the same pixels.
#include "field/FieldMap.h"
#include "field/FieldReader.h"
#include "simulator/StarField.h"

#include <benchmark/benchmark.h>

namespace
{
const simulator::StarField &Frame()
{
    static const simulator::StarField field = []
    {
        simulator::StarFieldLayout layout;
        layout.width = 6248;
        layout.height = 4176;
        layout.stars = 80;
        layout.faintStars = 20;
        layout.plane = {0.3, 2e-4, -1.5e-4, 0.1};
        layout.seed = 9;
        return simulator::MakeStarField(layout);
    }();
    return field;
}

void BM_FieldMap26MP(benchmark::State &state)
{
    const simulator::StarField &field = Frame();
    for (auto _ : state)
    {
        field::FieldReading reading = field::ReadField(field.image);
        const field::FieldMap map =
            field::FitFieldMap(reading.stars, field.image.width, field.image.height);
        if (!map.fitted)
            state.SkipWithError("the benchmark's frame gave no map");
        benchmark::DoNotOptimize(map.coefficients.data());
    }
}

void BM_SumPixels26MP(benchmark::State &state)
{
    const simulator::StarField &field = Frame();
    for (auto _ : state)
    {
        double sum = 0.0;
        for (float v : field.image.pixels)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
}
} // namespace

BENCHMARK(BM_FieldMap26MP)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SumPixels26MP)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
