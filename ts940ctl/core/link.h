// The failures of the serial link to the TS-940S.
#pragma once

#include <string>

#include "common/serial.h"

namespace ts940ctl {

// The failure codes the error screens tell apart.
enum FailureCode : int {
  kDeviceTimeout = 24,  // CTS or DSR stayed off for the handshake time
  kDeviceFault = 25,    // the device reported a fault or went away
  kLineError = 57,      // received characters came with a line error
  kOtherFailure = 1,    // anything else: unrecoverable
};

// A failure of the running program and what happened; see Ts940Ctl::Fail.
struct LinkFailure {
  int code;
  std::string detail;
};

// The failure a port error stands for.
LinkFailure FailureOf(const common::SerialError& e);

}  // namespace ts940ctl
