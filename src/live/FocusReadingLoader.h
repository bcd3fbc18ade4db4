#pragma once

#include "live/FocusReadingModule.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace live
{

// Where the program looks for the reading module, first to last: beside the executable (a
// build tree), then in the package's library folder relative to it (an installed program).
QStringList FocusReadingModulePaths(const QString &executableDir);

// The reading module, loaded on demand and kept for the rest of the process; null with the
// reason in `problem` (one line) when there is none to load.
std::unique_ptr<FocusReadingModule> LoadFocusReading(const QString &executableDir,
                                                     QString &problem);

} // namespace live
