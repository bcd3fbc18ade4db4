// indi_sparvel_focus: libindidriver supplies main() and hands every message to the device
// created here.
#include "indidriver/FocusAidDevice.h"

#include <memory>

static std::unique_ptr<indidriver::FocusAidDevice> device(new indidriver::FocusAidDevice());
