// A Kenwood TS-440S as its CAT port behaves: commands in, answers and
// auto-information reports out. Pure: no time, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/command_splitter.h"

namespace sim {

struct Ts440Channel {
  std::int64_t rxFreq = 0;  // Hz; 0 = empty channel
  int rxMode = 0;           // 0 none, 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK
  std::int64_t txFreq = 0;  // transmit half, channels 90-99 only
  int txMode = 0;
  bool operator==(const Ts440Channel&) const = default;
};

struct Ts440State {
  std::int64_t vfoAFreq = 14195000;
  int vfoAMode = 2;
  std::int64_t vfoBFreq = 7050000;
  int vfoBMode = 1;
  int function = 0;  // 0 VFO A, 1 VFO B, 2 memory
  int memoryChannel = 0;
  std::array<Ts440Channel, 100> channels{};
  bool split = false;
  bool rit = false;
  bool xit = false;
  int offset = 0;  // Hz, -1270..+1270 in 10 Hz steps
  bool transmitting = false;  // "TX;" keys, "RX;" unkeys
  bool autoInfo = false;
  bool operator==(const Ts440State&) const = default;
};

// Behaviour where the transceiver leaves a choice:
// - "up;"/"dn;" step the VFO in use by 10 Hz (100 Hz in AM and FM, like the
//   knob); in memory mode they step the memory channel (99 wraps to 00).
// - Frequencies are accepted from 30 kHz to 30 MHz; a memory write may also
//   clear a channel with frequency 0. Channels 00-89 have no transmit half:
//   writes to it are ignored and reads of it answer an empty half.
// - "tx;" keys the transmitter and "rx;" unkeys it; the IF report shows it.
//   Nothing else is refused while transmitting.
// - With auto-information on, any command that changes the state (memories
//   included) is followed by one IF report; "ai1;" always gives one.
// - At power-on VFO A is 14.195 MHz USB, VFO B 7.050 MHz LSB; channels 00-09
//   hold band frequencies and 90 a split pair, the rest are empty.
class Ts440 {
 public:
  static constexpr std::int64_t kMinFreq = 30000;     // 30 kHz
  static constexpr std::int64_t kMaxFreq = 30000000;  // 30 MHz
  static constexpr int kMaxOffset = 1270;

  Ts440();

  // Consumes bytes from the computer; returns what the transceiver sends at
  // once (answers, and an IF report after each change while auto-information
  // is on). Commands end with ";", letters in any case; CR and LF are ignored;
  // unknown or malformed commands are ignored.
  std::string Feed(std::string_view bytes);

  const Ts440State& state() const { return state_; }
  // Direct access for tests that set up a situation; produces no report.
  Ts440State& mutableState() { return state_; }

  // The 38-character IF record of the current state.
  std::string IfRecord() const;
  // Frequency and mode of the current function (VFO or memory channel).
  std::int64_t CurrentFrequency() const;
  int CurrentMode() const;

  // Front-panel actions. Each returns the auto-information report it causes
  // ("" when auto-information is off or nothing changed).
  std::string SetVfoFrequency(int vfo, std::int64_t hz);
  std::string SetVfoMode(int vfo, int mode);
  std::string SelectFunction(int function);
  std::string SelectMemoryChannel(int channel);
  // Turns the tuning knob of the VFO in use by `steps` knob steps (10 Hz,
  // 100 Hz in AM and FM); nothing happens in memory mode.
  std::string Knob(int steps);
  // Stores a channel (no report: memories are not part of the IF record).
  void SetChannel(int channel, const Ts440Channel& contents);

 private:
  void Execute(const std::string& command, std::string& out);
  std::string ReportIfChanged(const Ts440State& before);
  void StepVfo(int steps);

  Ts440State state_;
  CommandSplitter splitter_;
};

}  // namespace sim
