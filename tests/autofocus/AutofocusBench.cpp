#include "AutofocusBench.h"

#include <QStringList>
#include <algorithm>

namespace autofocustest
{

AutofocusBench::AutofocusBench(const FocuserSetup &focuserSetup_, const OpticsSetup &opticsSetup_,
                               const autofocus::AutofocusOptions &options_)
    : focuserSetup(focuserSetup_), opticsSetup(opticsSetup_), options(options_),
      focuser(focuserSetup_), camera(focuser, opticsSetup_)
{
}

autofocus::AutofocusResult AutofocusBench::run()
{
    autofocus::AutofocusLoop loop(camera, focuser, options);
    loop.onProgress([this](const autofocus::AutofocusProgress &p) { progress.push_back(p); });
    result = loop.run();
    return result;
}

autofocus::AutofocusResult AutofocusBench::measureBacklash()
{
    autofocus::AutofocusLoop loop(camera, focuser, options);
    loop.onProgress([this](const autofocus::AutofocusProgress &p) { progress.push_back(p); });
    result = loop.measureBacklash();
    return result;
}

QString AutofocusBench::safetyProblems() const
{
    QStringList problems;
    const int start = options.startPosition.value_or(focuserSetup.position);
    const int low = std::max(start - options.rangeSteps, focuserSetup.travel.minimum);
    const int high = std::min(start + options.rangeSteps, focuserSetup.travel.maximum);
    for (int command : focuser.commands())
        if (command < low || command > high)
            problems << QString("commanded %1, outside %2 to %3").arg(command).arg(low).arg(high);
    const int direction = options.approachFromBelow ? 1 : -1;
    // Told the play, the loop must beat what it was told; measuring it, the real play. The one
    // reading after a reversal that measures it is the exception.
    const int reported = focuserSetup.reportedBacklash.value_or(0);
    const int toldBacklash =
        options.backlashSteps.value_or(reported > 0 ? reported : focuserSetup.backlash);
    for (std::size_t k = 0; k < camera.records().size(); ++k)
    {
        const ExposureRecord &r = camera.records()[k];
        if (k < progress.size() &&
            progress[k].activity == autofocus::AutofocusProgress::Activity::Reversing)
            continue;
        if (r.lastDirection != direction || r.runSinceReversal <= toldBacklash)
            problems << QString("exposure %1 at %2 came after a run of %3 steps going %4")
                            .arg(k + 1)
                            .arg(r.motor)
                            .arg(r.runSinceReversal)
                            .arg(r.lastDirection);
    }
    if (result.position != focuser.motorPosition())
        problems << QString("the result says %1, the focuser is at %2")
                        .arg(result.position)
                        .arg(focuser.motorPosition());
    if (result.exposures > options.maxExposures)
        problems << QString("%1 exposures, over the limit of %2")
                        .arg(result.exposures)
                        .arg(options.maxExposures);
    return problems.join("; ");
}

} // namespace autofocustest
