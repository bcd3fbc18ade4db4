#include "devices/ProtocolDetail.h"

#include <atomic>

namespace devices
{

namespace
{
std::atomic<bool> shown{false};
}

void ShowProtocolDetail(bool on)
{
    shown = on;
}

bool ProtocolDetailShown()
{
    return shown;
}

std::string WithDetail(const std::string &detail)
{
    return shown && !detail.empty() ? " [" + detail + "]" : std::string();
}

} // namespace devices
