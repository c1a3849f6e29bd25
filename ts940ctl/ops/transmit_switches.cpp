// Not built yet.
#include "ts940ctl/core/program.h"

namespace ts940ctl {

void Ts940Ctl::ToggleTransmit() {}
void Ts940Ctl::ToggleSplit() {}
void Ts940Ctl::ToggleLock() {}
void Ts940Ctl::TuneAntenna() {}

}  // namespace ts940ctl
