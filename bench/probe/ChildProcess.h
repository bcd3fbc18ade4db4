#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A program started by the probe, with what /proc tells about it.
class ChildProcess
{
  public:
    explicit ChildProcess(const std::vector<std::string> &command);
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    // User and system CPU time of all its threads so far, in milliseconds.
    double CpuMilliseconds() const;
    // Peak resident memory so far (VmHWM), in kilobytes.
    long PeakResidentKilobytes() const;
    // Waits up to the given time for the program to end by itself.
    bool WaitForExit(int milliseconds);
    void Kill();

  private:
    pid_t m_pid = -1;
    bool m_exited = false;
};
