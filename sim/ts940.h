// A Kenwood TS-940S as its CAT port behaves: command lines in, answers out.
// The state machine itself has no clock; a running programme or memory scan
// moves on only when Tick() is called.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "sim/command_splitter.h"

namespace sim {

struct Ts940Channel {
  std::int64_t freq = 0;  // Hz; 0 = empty channel
  int mode = 0;           // 0 none, 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK
  bool operator==(const Ts940Channel&) const = default;
};

struct Ts940State {
  std::int64_t vfoAFreq = 14195000;
  int vfoAMode = 2;
  std::int64_t vfoBFreq = 7050000;
  int vfoBMode = 1;
  int function = 0;  // 0 VFO A, 1 VFO B, 2 memory
  int bank = 1;      // 1-4
  int channel = 0;   // 0-9
  std::array<std::array<Ts940Channel, 10>, 4> channels{};  // [bank - 1][channel]
  bool split = false;
  bool rit = false;
  bool xit = false;
  int offset = 0;  // Hz, 10 Hz steps
  bool transmitting = false;
  bool lock = false;
  bool hold = false;
  bool programScan = false;
  bool memoryScan = false;
  bool tunerStarted = false;  // "AT1;" received
  bool passbandManual = false;  // VBT or slope set by command; "LO;" releases
  int vbt = 0;
  int lowSlope = 0;
  int highSlope = 0;
  bool operator==(const Ts940State&) const = default;
};

// Behaviour where the transceiver leaves a choice:
// - IF positions 14-18 are blanks and 34-38 read "0000;".
// - "MS1;" puts the transceiver on the memories (function 2); the memory scan
//   then moves once a second to the next channel of the bank that holds a
//   frequency. The programme scan steps the VFO in use by 1 kHz every 100 ms
//   from the channel-9 frequency up to the channel-0 frequency of the bank
//   (the whole range when those do not make one). "HD1;" holds either; hold
//   is cleared when no scan runs any more.
// - The frequency lock stops only the knob; commands still set frequencies.
// - The offset steps by 10 Hz up to +-9990 Hz.
// - At power-on VFO A is 14.195 MHz USB, VFO B 7.050 MHz LSB, bank 1 channel
//   0; bank 1 holds channel 9 = 14.000 and channel 0 = 14.350 MHz (a
//   programme-scan range) and three more stations.
class Ts940 {
 public:
  static constexpr std::int64_t kMinFreq = 150000;    // 150 kHz
  static constexpr std::int64_t kMaxFreq = 30000000;  // 30 MHz
  static constexpr int kMaxOffset = 9990;
  static constexpr int kProgramScanStepMs = 100;   // one step per 100 ms
  static constexpr std::int64_t kProgramScanStepHz = 1000;
  static constexpr int kMemoryScanStepMs = 1000;   // next channel each second

  Ts940();

  // Consumes bytes from the computer; returns the answers. Several commands
  // may share a line, each ended by ";"; CR and LF are ignored; letters in any
  // case; unknown or malformed commands are ignored.
  std::string Feed(std::string_view bytes);
  // Lets ms milliseconds pass: a running, unheld scan moves on.
  void Tick(std::int64_t ms);

  const Ts940State& state() const { return state_; }
  Ts940State& mutableState() { return state_; }

  std::string IfRecord() const;
  std::int64_t CurrentFrequency() const;
  int CurrentMode() const;

  // Front-panel actions.
  void SetVfoFrequency(int vfo, std::int64_t hz);
  void SetVfoMode(int vfo, int mode);
  void SelectFunction(int function);
  void SelectMemory(int bank, int channel);
  // Turns the tuning knob of the VFO in use by steps of 10 Hz; nothing happens
  // in memory mode or with the frequency lock on.
  void Knob(int steps);
  void SetChannel(int bank, int channel, const Ts940Channel& contents);

 private:
  void Execute(const std::string& command, std::string& out);
  Ts940Channel& Current();
  const Ts940Channel& Channel(int bank, int channel) const {
    return state_.channels[bank - 1][channel];
  }
  void StopScansIfIdle();
  void ProgramScanStep();
  void MemoryScanStep();

  Ts940State state_;
  CommandSplitter splitter_;
  std::int64_t programScanMs_ = 0;
  std::int64_t memoryScanMs_ = 0;
};

}  // namespace sim
