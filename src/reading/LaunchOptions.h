#pragma once

#include <QString>
#include <QStringList>

namespace reading
{

// What the command line asks of sparvel-mask-guide. Without arguments: nothing, and the
// program starts exactly as it always has.
struct LaunchOptions
{
    bool focusReading = false;
    QString logPath;
    QString serveAt;      // [ADDRESS:]PORT to serve the readings at; empty: not served
    bool verbose = false; // the devices' protocol detail on the terminal too
    // Set when the program should print `output` and end with `exitStatus` instead of starting
    // (help, version, a bad option).
    bool exitNow = false;
    int exitStatus = 0;
    QString output;
    bool outputIsError = false;
};

// Why the log cannot be written at `path` (a missing folder, no permission, a folder by that
// name), or empty when it can; nothing is created.
QString LogPathProblem(const QString &path);

// arguments includes the program's name first, as argv does. --version prints the version,
// then `features`: lines saying what the build has and lacks.
LaunchOptions ParseLaunchOptions(const QStringList &arguments, const QString &version,
                                 const QString &features = {});

} // namespace reading
