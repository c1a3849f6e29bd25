// A simulated transceiver on the far end of an in-memory serial link: adds
// line timing, answer latency, a tuning knob that moves by itself (demo) and
// injected faults around the pure state machines. Deterministic for a seed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "common/memory_serial.h"
#include "sim/ts440.h"
#include "sim/ts940.h"

namespace sim {

enum class Model { kTs440, kTs940 };

struct LinkOptions {
  bool pace = false;        // characters leave at the line speed: 4800 baud, 10 bits/char (TS-440S) or 11 (TS-940S)
  int latencyMs = 5;        // answer latency after the command's ";" arrives (when pacing, plus per-char time)
  bool demoMotion = false;  // now and then a slow plausible frequency change, as if someone turned the knob
  std::uint32_t seed = 1;
};

struct Faults {
  bool silent = false;         // transceiver off: input ignored, nothing sent
  int cutAnswersTo = -1;       // every transmission cut to this many characters (-1: whole)
  double garbleRate = 0;       // probability that a sent character is replaced
  int unsolicitedEveryMs = 0;  // an IF record sent unasked every so many ms (0: never)
  bool modemLinesOff = false;  // CTS and DSR off
  bool lineErrors = false;     // every delivery of characters comes with a line error
  bool gone = false;           // the device went away
};

class SimulatedLink : public common::LinkPeer {
 public:
  static constexpr int kBaud = 4800;

  SimulatedLink(Model model, LinkOptions options);

  Model model() const { return model_; }
  Ts440* ts440() { return model_ == Model::kTs440 ? &ts440_ : nullptr; }
  Ts940* ts940() { return model_ == Model::kTs940 ? &ts940_ : nullptr; }
  void SetFaults(const Faults& faults) { faults_ = faults; }
  const Faults& faults() const { return faults_; }
  const LinkOptions& options() const { return options_; }

  // Line time of one character in ms (10 or 11 bits at 4800 baud).
  double CharMs() const;

  // Front panel: the change happens at the latest time the link has seen; a
  // TS-440S in auto-information mode reports it.
  void Knob(int steps);
  void SetVfoFrequency(int vfo, std::int64_t hz);
  // Queues bytes the transceiver sends by itself, ready at the latest time seen.
  void SendNow(std::string_view bytes);

  // Runs the time-driven behaviour (scans, demo motion, unsolicited reports)
  // up to nowMs. Receive and Transmit do this themselves.
  void AdvanceTo(std::int64_t nowMs);

  // common::LinkPeer
  void Receive(std::string_view bytes, std::int64_t nowMs) override;
  std::string Transmit(std::int64_t nowMs) override;
  std::int64_t NextTransmitMs() const override;
  // Paced: the characters received whose line time has not passed yet.
  std::size_t Unreceived(std::int64_t nowMs) const override;
  bool ModemLinesOn(std::int64_t nowMs) override;
  bool TakeLineError(std::int64_t nowMs) override;
  bool DeviceGone(std::int64_t nowMs) override;

 private:
  struct OutChar {
    double dueMs;
    char c;
  };
  std::string Feed(std::string_view bytes);
  std::string IfRecord() const;
  void Queue(std::string text, double readyMs);
  void DemoStep(std::int64_t atMs);
  bool DemoProducesBytes() const;
  std::uint32_t Random(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  Model model_;
  LinkOptions options_;
  Faults faults_;
  Ts440 ts440_;
  Ts940 ts940_;
  std::mt19937 rng_;
  std::deque<OutChar> out_;
  double lineFreeMs_ = 0;     // when the transmitter has sent everything queued
  double inboundFreeMs_ = 0;  // when the last received character has arrived
  bool started_ = false;
  std::int64_t nowMs_ = 0;    // latest time seen
  std::int64_t tickedMs_ = 0; // TS-940S scans have run up to here
  std::int64_t nextDemoMs_ = common::kNever;
  int demoStepsLeft_ = 0;
  int demoDirection_ = 1;
  std::int64_t nextUnsolicitedMs_ = common::kNever;
  int unsolicitedPeriod_ = 0;
  bool lineErrorPending_ = false;
};

std::unique_ptr<SimulatedLink> MakeSimulatedLink(Model model, const LinkOptions& options);

}  // namespace sim
