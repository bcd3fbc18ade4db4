#pragma once

#include <QObject>
#include <functional>

// Handler signatures of the forms: handlers receive their sender and, for mouse events,
// the button, modifier keys and position, whether they use them or not.
using TObject = QObject;

enum class TMouseButton
{
    mbLeft,
    mbRight,
    mbMiddle,
    mbExtra1,
    mbExtra2
};

using TShiftState = Qt::KeyboardModifiers;

enum class TCloseAction
{
    caNone,
    caHide,
    caFree,
    caMinimize
};

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TMouseEvent =
    std::function<void(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &CloseAction)>;

TMouseButton MouseButtonFrom(Qt::MouseButton button);
