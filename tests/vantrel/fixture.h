// Scenario fixture for vantrel: a fresh temporary directory as the current
// directory, the virtual platform, a simulated TS-440S on the serial link,
// and helpers that bring the program up to its main screen.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "common/memory_serial.h"
#include "common/testing/virtual_platform.h"
#include "sim/sim_link.h"
#include "sim/ts440.h"
#include "vantrel/core/program.h"

namespace vantrel::testing {

// 38-character IF record with the given fields; the rest as the
// transceiver sends them (frequency, offset, switches, channel, mode,
// function, split).
std::string IfRecord(std::int64_t hz, const std::string& offset, char rit, char xit,
                     const std::string& channel, char mode, char function, char split);
// A "fa;"/"fb;" answer and a memory answer ("mr00"/"mr10").
std::string VfoAnswer(char vfo, std::int64_t hz);
std::string MemoryAnswer(int half, int channel, std::int64_t hz, int mode);

// The 1870 bytes of a memory file holding these 110 entries (17 characters
// each: label, blank, frequency, blank, mode).
std::string MemoryFileBytes(const std::array<std::string, 110>& entries);
// 110 cleared entries with their labels.
std::array<std::string, 110> ClearedMemoryTable();

// A program on a platform and simulated transceiver of its own, in the
// current directory, for tests that run one program per case.
struct OwnProgram {
  explicit OwnProgram(Options options = Options{"/dev/simulated", true});
  bool ScreenHas(const std::string& text) const;
  // Past "Press any key to continue . . ." to the first read-out of the
  // main screen; false when it does not appear.
  bool ToMainScreen();

  common::testing::VirtualPlatform platform;
  std::unique_ptr<sim::SimulatedLink> link;
  Vantrel program;
  common::testing::ProgramRunner run;
};

class VantrelScenario : public ::testing::Test {
 protected:
  VantrelScenario();
  ~VantrelScenario() override;

  // "vantrel.def": name field (cut or padded to 12) and port byte.
  void WriteConfig(const std::string& name, char port);
  std::string ReadFile(const std::string& name) const;
  void WriteFile(const std::string& name, const std::string& bytes) const;
  bool Exists(const std::string& name) const;

  // Starts the program (its thread runs until the first wait). By default
  // the device is given, as with --device; pass Options{} to let the port
  // digit choose it.
  void Start(Options options = Options{"/dev/simulated", true});
  // A short start-up: "vantrel.def" with port 1 and DEFAULT.MRY (cleared
  // entries unless a file is already there), past "Press any key" to the
  // main screen with the first status update shown. Fails the test when
  // the main screen does not appear.
  void StartToMainScreen(Options options = Options{"/dev/simulated", true});
  // Presses a key past "Press any key to continue . . ." and waits for
  // the main screen.
  void ContinueToMainScreen();

  void RunFor(std::int64_t ms) { runner_->RunFor(ms); }
  bool RunUntil(const std::function<bool()>& cond, std::int64_t maxMs = 10000,
                std::int64_t stepMs = 10) {
    return runner_->RunUntil(cond, maxMs, stepMs);
  }
  // Keys now: one character per key ("\0" + scan code pairs are extended).
  void Type(const std::string& keys) { vp.keys.Type(keys); }
  void Key(const std::string& keyText) { vp.keys.Key(keyText); }
  void FunctionKey(int n) { vp.keys.Key(common::FunctionKey(n)); }

  // Screen text (CP437 bytes) and search.
  std::string Text(int row, int col = 1, int len = -1) const { return vp.screen.Text(row, col, len); }
  bool ScreenHas(const std::string& text) const;
  // Bytes written to the transceiver since the start or the last ClearWritten.
  std::string Written() const { return vp.serial.WrittenText(); }
  void ClearWritten() { vp.serial.ClearWritten(); }

  bool Finished() const { return runner_ && runner_->Finished(); }
  int ExitCode() const { return runner_->ExitCode(); }
  MemoryList& memory() { return app_->memory(); }
  const RadioModel& model() const { return app_->model(); }
  const StatusDisplay& display() const { return app_->display(); }
  Vantrel& app() { return *app_; }
  // The simulated transceiver (state and front panel) behind the link.
  sim::Ts440& radio() { return *link->ts440(); }
  // Transceiver switched off: commands are taken, nothing is sent.
  void SetSilent(bool silent);
  std::int64_t Now() { return vp.clock.NowMs(); }
  // A front-panel action on the simulated transceiver: the report it
  // returns is sent at once. SendNow sends any bytes as the transceiver.
  void OnRadio(const std::function<std::string(sim::Ts440&)>& action);
  void SendNow(const std::string& bytes);

  common::testing::VirtualPlatform vp;
  // Unpaced, 5 ms answer latency, no demo motion; faults through SetFaults.
  std::unique_ptr<sim::SimulatedLink> link;

 private:
  std::filesystem::path previousDir_;
  std::filesystem::path dir_;
  std::unique_ptr<Vantrel> app_;
  std::unique_ptr<common::testing::ProgramRunner> runner_;
};

}  // namespace vantrel::testing
