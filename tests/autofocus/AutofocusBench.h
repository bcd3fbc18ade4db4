#pragma once

#include "SimulatedCamera.h"
#include "SimulatedFocuser.h"
#include "autofocus/AutofocusLoop.h"

#include <QString>
#include <vector>

namespace autofocustest
{

// A simulated focuser and camera with the loop on them, and the checks every run must pass
// whatever its outcome: no command outside the range or the travel, every exposure taken
// with the focuser arrived the same way after more than the backlash (but for the one that
// measures it), the focuser left where the result says.
struct AutofocusBench
{
    AutofocusBench(const FocuserSetup &focuserSetup, const OpticsSetup &opticsSetup,
                   const autofocus::AutofocusOptions &options);

    autofocus::AutofocusResult run();
    autofocus::AutofocusResult measureBacklash();

    // Empty when every check passes, else what failed.
    QString safetyProblems() const;

    FocuserSetup focuserSetup;
    OpticsSetup opticsSetup;
    autofocus::AutofocusOptions options;
    SimulatedFocuser focuser;
    SimulatedCamera camera;
    autofocus::AutofocusResult result;
    std::vector<autofocus::AutofocusProgress> progress;
};

} // namespace autofocustest
