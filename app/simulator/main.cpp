// indi_sparvel_mask_simulator: libindidriver supplies main() and hands every message to the
// device created here.
#include "simulator/MaskSimulatorCamera.h"

#include <memory>

static std::unique_ptr<simulator::MaskSimulatorCamera> camera(new simulator::MaskSimulatorCamera());
