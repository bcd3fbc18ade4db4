/*
 * Keys an INDI focuser by name, an Alpaca one by server and number.
 */
#include "live/CameraRequests.h"

namespace live
{

QString DeviceChoice::FocuserKey() const
{
    if (focuser.isEmpty() || backend == devices::DeviceBackend::Indi)
        return focuser;
    return QStringLiteral("Alpaca %1 focuser %2").arg(server, focuser);
}

} // namespace live
