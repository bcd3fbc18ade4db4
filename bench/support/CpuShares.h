#pragma once

#include <benchmark/benchmark.h>

// CPU time of this process and of the X server over the timed parts of a benchmark, reported
// per iteration: on a busy machine the wall time also holds the waits for a free core, these
// do not.
class CpuShares
{
  public:
    void Start();
    void Stop();
    void Report(benchmark::State &state) const;

  private:
    double m_client = 0;
    double m_server = 0;
};
