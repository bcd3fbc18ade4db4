#pragma once

#include "focuscli/FileReport.h"

#include <QString>
#include <functional>
#include <ostream>
#include <string>

namespace focuscli
{

// `sparvel-focus --watch DIR`: reads each image file that appears in the folder or below it,
// once it is complete, and hands its report on, until SIGINT or SIGTERM (status 0). `say`
// gets the lines the user needs at once (the watch has begun, a folder not watched); a folder
// that cannot be watched is status 2.
int RunWatch(const QString &folder, const std::function<FileReport(const QString &)> &read,
             const std::function<void(const FileReport &)> &report,
             const std::function<void(const std::string &)> &say);

} // namespace focuscli
