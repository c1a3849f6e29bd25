// The set commands a client can ask for, as the server hands them to the
// program that hosts it, and the result codes the program reports back
// (Hamlib's error numbers: a client sees "RPRT -n").
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "hamlib_net/radio_snapshot.h"

namespace hamlib_net {

enum class RigError : int {
  kOk = 0,
  kInvalid = 1,          // RIG_EINVAL: invalid parameter
  kNotImplemented = 4,   // RIG_ENIMPL
  kTimeout = 5,          // RIG_ETIMEOUT: no status yet, or not carried out in time
  kIo = 6,               // RIG_EIO: the link to the transceiver failed
  kProtocol = 8,         // RIG_EPROTO: a line the protocol has no room for
  kRejected = 9,         // RIG_ERJCTED: the transceiver cannot do it in its present state
  kNotAvailable = 11,    // RIG_ENAVAIL: not a feature of this server or transceiver
  kNotTargetable = 12,   // RIG_ENTARGET
  kVfo = 16,             // RIG_EVFO: the VFO in use does not allow it
};

// Each request names what the client asked for; how the transceiver gets
// there (which commands, or a refusal) is the host program's decision.

// The frequency of the VFO or memory in use.
struct SetFrequency {
  std::int64_t hz;
  bool operator==(const SetFrequency&) const = default;
};
// The mode of the VFO or memory in use. The passband follows the mode
// (neither transceiver sets a width of its own).
struct SetMode {
  Mode mode;
  bool operator==(const SetMode&) const = default;
};
// Receive on VFO A, VFO B or the memories.
struct SelectVfo {
  Vfo vfo;
  bool operator==(const SelectVfo&) const = default;
};
// Key ("TX;") or unkey ("RX;") the transmitter.
struct SetPtt {
  bool on;
  bool operator==(const SetPtt&) const = default;
};
// Split on (transmit on txVfo) or off (txVfo is then of no account).
struct SetSplit {
  bool on;
  Vfo txVfo;
  bool operator==(const SetSplit&) const = default;
};
// The frequency of the transmit VFO.
struct SetSplitFrequency {
  std::int64_t hz;
  bool operator==(const SetSplitFrequency&) const = default;
};
// The mode of the transmit VFO.
struct SetSplitMode {
  Mode mode;
  bool operator==(const SetSplitMode&) const = default;
};
// The frequency or mode of a VFO named by the client (Hamlib's VFO mode)
// that is not the one in use: that VFO changes, the one in use stays.
struct SetVfoFrequency {
  Vfo vfo;
  std::int64_t hz;
  bool operator==(const SetVfoFrequency&) const = default;
};
struct SetVfoMode {
  Vfo vfo;
  Mode mode;
  bool operator==(const SetVfoMode&) const = default;
};
// The receive (RIT) or transmit (XIT) offset: a non-zero value switches it
// on with that offset, 0 switches it off and clears the offset.
struct SetRit {
  int hz;
  bool operator==(const SetRit&) const = default;
};
struct SetXit {
  int hz;
  bool operator==(const SetXit&) const = default;
};

using SetRequest = std::variant<SetFrequency, SetMode, SelectVfo, SetPtt, SetSplit,
                                SetSplitFrequency, SetSplitMode, SetRit, SetXit, SetVfoFrequency,
                                SetVfoMode>;

// The request as a rigctl command line ("F 14074000", "M USB", "S 1 VFOB"):
// for logs and test transcripts.
std::string Describe(const SetRequest& request);

}  // namespace hamlib_net
