#include "devices/DeviceSession.h"

#ifdef SPARVEL_HAVE_INDI
#include "devices/IndiSession.h"
#endif
#ifdef SPARVEL_HAVE_ALPACA
#include "devices/AlpacaSession.h"
#endif

namespace devices
{

int DefaultPort(DeviceBackend backend)
{
    return backend == DeviceBackend::Indi ? kIndiDefaultPort : kAlpacaDefaultPort;
}

std::string BackendName(DeviceBackend backend)
{
    return backend == DeviceBackend::Indi ? "INDI" : "Alpaca";
}

bool BackendBuilt(DeviceBackend backend)
{
#ifdef SPARVEL_HAVE_INDI
    if (backend == DeviceBackend::Indi)
        return true;
#endif
#ifdef SPARVEL_HAVE_ALPACA
    if (backend == DeviceBackend::Alpaca)
        return true;
#endif
    (void)backend;
    return false;
}

std::unique_ptr<DeviceSession> MakeDeviceSession(DeviceBackend backend, ServerAddress address,
                                                 DeviceTimeouts timeouts)
{
#ifdef SPARVEL_HAVE_INDI
    if (backend == DeviceBackend::Indi)
        return std::make_unique<IndiSession>(std::move(address), timeouts);
#endif
#ifdef SPARVEL_HAVE_ALPACA
    if (backend == DeviceBackend::Alpaca)
        return std::make_unique<AlpacaSession>(std::move(address), timeouts);
#endif
    (void)backend;
    (void)address;
    (void)timeouts;
    return nullptr;
}

} // namespace devices
