#pragma once

#include "live/FocusReadingModule.h"
#include "result/Result.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace live
{

// Where the program looks for the reading module, first to last: beside the executable (a
// build tree), then in the package's library folder relative to it (an installed program).
QStringList FocusReadingModulePaths(const QString &executableDir);

enum class LoadFault
{
    NotInstalled, // no module where it is looked for
    CannotLoad,   // a module there, but not one the system can load
    OtherVersion, // a module of another version of this program
};
using LoadError = result::Error<LoadFault, QString>;

// The reading module, loaded on demand and kept for the rest of the process, or why there is
// none to load (one line).
result::Result<std::unique_ptr<FocusReadingModule>, LoadError>
LoadFocusReading(const QString &executableDir);

} // namespace live
