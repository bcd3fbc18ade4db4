#pragma once

#include "focus/FocusReader.h"
#include "focuscli/DeviceOptions.h"
#include "focuscli/FieldRun.h"
#include "focuscli/ReadingJudge.h"

#include <QString>
#include <QStringList>
#include <string>

namespace focuscli
{

// What a sparvel-focus command line asks for, read and checked before anything is opened,
// reached or served.
struct FocusArguments
{
    enum class Action
    {
        UsageError, // `problem` says what is wrong
        Help,       // print `text`
        Version,
        Discover,     // Alpaca discovery at `positional` (empty: the local network)
        Devices,      // a camera: `devices`, served at `serveAt` unless it is empty
        Watch,        // read each file saved into `watchFolder`, served at `serveAt` unless empty
        Files,        // read `positional` as image files
        Field,        // every star of `positional`'s frames and the focus plane: `field`
        FieldDevices, // a camera's frames read as fields: `devices` and `field`
    };
    Action action = Action::UsageError;
    QString problem;
    std::string text;
    bool verbose = false; // a device's failures with what the protocol said
    focus::ReadOptions readOptions;
    bool json = false;
    bool series = false;
    QStringList positional;
    DeviceOptions devices;
    JudgingOptions judging;
    QString serveAt;
    QString watchFolder;
    QString explainTo; // empty: no picture
    FieldSettings field;
};

// `arguments` as QCoreApplication::arguments() gives them, the program's name first.
FocusArguments ParseFocusArguments(const QStringList &arguments);

} // namespace focuscli
