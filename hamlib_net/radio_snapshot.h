// What the network server knows of the transceiver: a read-only picture that
// the program hosting the server fills from its own radio model and hands
// over whenever that model changes. Every query is answered from it alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hamlib_net {

// The modes both transceivers have, named as Hamlib names them: the
// Kenwood FSK mode is Hamlib's RTTY. (The programs' own mode digits map onto
// these one to one: 0 none, 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK; see
// kenwood_names.h.)
enum class Mode { kNone, kLsb, kUsb, kCw, kFm, kAm, kRtty };

// Hamlib's spelling: "LSB", "USB", "CW", "FM", "AM", "RTTY"; "" for kNone.
std::string_view ModeName(Mode mode);
// The mode a Hamlib mode name stands for, when the transceivers have it.
std::optional<Mode> ParseModeName(std::string_view name);

// Where the transceiver is tuned: one of its two VFOs or a memory channel.
enum class Vfo { kA, kB, kMemory };

// Hamlib's spelling: "VFOA", "VFOB", "MEM".
std::string_view VfoName(Vfo vfo);
// "VFOA", "VFOB" or "MEM"; "currVFO" is the caller's business.
std::optional<Vfo> ParseVfoName(std::string_view name);

struct Channel {
  std::int64_t hz = 0;
  Mode mode = Mode::kNone;
  bool operator==(const Channel&) const = default;
};

struct RadioSnapshot {
  // False until the transceiver's status has been received (and again while
  // the link to it is lost): queries then answer "RPRT -5" (time-out)
  // rather than a made-up 0 Hz.
  bool statusKnown = false;
  Channel vfoA;
  Channel vfoB;
  Vfo inUse = Vfo::kA;    // the VFO or memory the transceiver receives on
  int memoryChannel = 0;  // the current memory channel, in the program's numbering
  Channel memory;         // that channel's (receive) frequency and mode
  Channel memoryTx;       // its transmit half; the same as `memory` when it has none
  bool split = false;
  Vfo txVfo = Vfo::kB;    // where the transmitter goes while split is on
  bool rit = false;
  bool xit = false;
  int offsetHz = 0;       // the RIT/XIT offset both transceivers share
  bool transmitting = false;
  bool operator==(const RadioSnapshot&) const = default;

  // What the transceiver receives on, and what it would transmit on.
  Vfo TransmitVfo() const { return split ? txVfo : inUse; }
  const Channel& Receive() const { return Of(inUse, memory); }
  const Channel& Transmit() const { return Of(TransmitVfo(), memoryTx); }

 private:
  const Channel& Of(Vfo vfo, const Channel& memoryHalf) const {
    return vfo == Vfo::kA ? vfoA : vfo == Vfo::kB ? vfoB : memoryHalf;
  }
};

}  // namespace hamlib_net
