#pragma once

#include "forms/Application.h"
#include "guide/GuideState.h"

#include <memory>

// The program's real start-up (both forms through the application object) in the benchmark's
// own process, on whatever display Qt was given, kept until the object goes.
class RealForms
{
  public:
    RealForms();
    ~RealForms();
    RealForms(const RealForms &) = delete;
    RealForms &operator=(const RealForms &) = delete;

    // False if the windows did not reach the screen in time.
    bool Shown() const { return m_shown; }

    // Returns once the X server has carried out every request sent so far.
    static void RoundTrip();
    // Dispatches what is waiting, as the event loop would between two user actions.
    static void ProcessEvents();
    // Runs the event loop for the given time.
    static void RunLoopFor(int milliseconds);
    // CPU time the X server has used so far, all its threads, in nanoseconds (0 if unknown).
    static double ServerCpuNanoseconds();

  private:
    guide::GuideState m_guide;
    std::unique_ptr<TApplication> m_application;
    bool m_shown = false;
};
