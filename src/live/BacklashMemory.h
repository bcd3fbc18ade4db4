#pragma once

#include <QString>
#include <optional>

namespace live
{

// A focuser's backlash as the loop last measured it, in steps.
struct RememberedBacklash
{
    int steps = 0;
    int sigmaSteps = 0;
    // What the loop is told on later runs: the play as measured, plus the two sigmas it
    // overshot by when it measured it.
    int toldSteps() const { return steps + 2 * sigmaSteps; }
};

// The backlash the loop measured, kept in the program's settings for each focuser by its
// device name, so that later runs need not measure it again.
class BacklashMemory
{
  public:
    static std::optional<RememberedBacklash> Recall(const QString &focuser);
    static void Keep(const QString &focuser, const RememberedBacklash &backlash);

  private:
    static QString Key(const QString &focuser);
};

} // namespace live
