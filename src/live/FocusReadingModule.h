#pragma once

#include "guide/GuideState.h"
#include "live/GuideWindows.h"

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace live
{

// What a start with --focus-reading asks for.
struct FocusReadingRequest
{
    QString logPath;
    QString serveAt;      // empty: not served
    bool verbose = false; // the devices' protocol detail on the terminal
};

// The focus reading, its devices and its server, as the guide's program uses them: kept in a
// module of its own, so that a start without the reading loads none of their libraries.
class FocusReadingModule
{
  public:
    virtual ~FocusReadingModule() = default;

    // Before any window opens, so that a bad address ends the program in a line: starts
    // serving when asked. Empty when all is well, else what went wrong.
    virtual std::string Prepare(const FocusReadingRequest &request) = 0;

    // Once the guide's windows exist: opens the reading window beside them. The reading lasts
    // as long as what is returned, which goes before the windows and the guide do.
    virtual std::unique_ptr<QObject> Start(guide::GuideState &guide,
                                           const GuideWindows &windows) = 0;
};

// Raised whenever the classes above change, so that a program never drives a module built
// against other ones.
inline constexpr int FocusReadingInterface = 2;

} // namespace live

// The module's one entry point: a new reading for a program of `interfaceVersion`, or null
// when the module was built against other classes.
extern "C" using SparvelFocusReadingCreate = live::FocusReadingModule * (int interfaceVersion);
inline constexpr const char *SparvelFocusReadingCreateName = "sparvel_focus_reading_create";
