#include "CpuShares.h"

#include "RealForms.h"

#include <ctime>

namespace
{
double ProcessCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}
} // namespace

// The server's figure is read from /proc outside the span the process's own covers.
void CpuShares::Start()
{
    m_server -= RealForms::ServerCpuNanoseconds();
    m_client -= ProcessCpuNanoseconds();
}

void CpuShares::Stop()
{
    m_client += ProcessCpuNanoseconds();
    m_server += RealForms::ServerCpuNanoseconds();
}

void CpuShares::Report(benchmark::State &state) const
{
    const auto perIteration = benchmark::Counter::kAvgIterations;
    state.counters["client_cpu_us"] = benchmark::Counter(m_client * 1e-3, perIteration);
    state.counters["server_cpu_us"] = benchmark::Counter(m_server * 1e-3, perIteration);
}
