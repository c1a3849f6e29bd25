// The services a program is given: one bundle, so that the same program code
// runs on a real terminal and serial device or on the test doubles.
#pragma once

#include "common/clock.h"
#include "common/keyboard.h"
#include "common/screen.h"
#include "common/serial.h"
#include "common/shell.h"

namespace common {

struct Platform {
  Screen& screen;
  KeySource& keys;
  Clock& clock;
  SerialPort& serial;
  Shell& shell;
};

}  // namespace common
