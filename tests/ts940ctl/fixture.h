// Scenario-test fixture for ts940ctl: the program on the virtual platform,
// with a simulated TS-940S on the line (or a line driven by hand), and
// helpers to get it to the polling main screen and to read the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/testing/virtual_platform.h"
#include "kenwood/frequency_text.h"
#include "kenwood/status_report.h"
#include "sim/sim_link.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl::testing {

// The poll line, as the tests look for it among the lines written.
inline const std::string kPollCommand(kenwood::kTs940PollCommand);

// Fields of a TS-940S status report, for tests that drive the line by hand.
struct Report {
  int lock = 0, hold = 0, memoryScan = 0;
  std::string frequency = "1419500";  // 7 digits in units of 10 Hz
  std::string offset = "+0000";       // sign and 4 digits of hertz
  int rit = 0, xit = 0;
  char bank = '1', channel = '0';
  int transmit = 0, mode = 2, function = 0, programScan = 0, split = 0;
};
// The status of the report as the library types it.
kenwood::IfReport Status(const Report& r);
// The 38-character answer to "IF;".
std::string IfAnswer(const Report& r);
// The 50-character answer to "LK;HD;MS;IF;".
std::string PollReply(const Report& r);

enum class Line {
  kSimulator,  // a sim::SimulatedLink (TS-940S, unpaced, 5 ms latency) on the port
  kManual,     // nothing on the port: the test injects with vp.serial
};

class Ts940Fixture {
 public:
  explicit Ts940Fixture(Line line = Line::kSimulator, Options options = {},
                        sim::LinkOptions linkOptions = {});
  ~Ts940Fixture();
  Ts940Fixture(const Ts940Fixture&) = delete;
  Ts940Fixture& operator=(const Ts940Fixture&) = delete;

  // Starts the program thread; it runs up to the title screen's key wait.
  void Start();
  // Presses a key at the title screen and lets the start-up sequence run
  // (the port opens, the start-up commands go out).
  void PassTitle();
  // Start + PassTitle, then runs until the main loop polls: with the
  // simulator until the first poll reply has been decoded (both VFO lines
  // and all indicators drawn), by hand for 500 ms of polling.
  void StartToMainScreen();

  void RunFor(std::int64_t ms) { run->RunFor(ms); }
  bool RunUntil(const std::function<bool()>& cond, std::int64_t maxMs = 5000,
                std::int64_t stepMs = 10) {
    return run->RunUntil(cond, maxMs, stepMs);
  }
  // Types the keys now ("\0x" pairs are extended keys) and runs for ms.
  void Type(const std::string& keys, std::int64_t ms = 300);
  // One key text (e.g. common::FunctionKey(7)) now, then runs for ms.
  void Key(const std::string& keyText, std::int64_t ms = 300);
  // Lets polls run until the program shows what the simulator holds now,
  // then up to the next poll command (see ToPollStart).
  void Settle(std::int64_t ms = 800) {
    RunFor(ms);
    ToPollStart();
  }
  // Runs until the next poll command has gone out: the program then waits
  // for its reply, so a key typed next is served at once rather than after
  // a reply collection that happens to be under way.
  void ToPollStart();

  // Screen reading.
  std::string Text(int row, int col, int len) const { return vp.screen.Text(row, col, len); }
  int Fg(int row, int col) const { return vp.screen.At(row, col).fg; }
  int Bg(int row, int col) const { return vp.screen.At(row, col).bg; }
  bool Blink(int row, int col) const { return vp.screen.At(row, col).blink; }
  // Checks text at (row, col) and, when fg >= 0, that every character of it
  // has that foreground (16-31: that colour blinking) on background bg.
  ::testing::AssertionResult Shows(int row, int col, const std::string& text, int fg = -1,
                                   int bg = 0) const;

  // The line.
  std::string Written() const { return vp.serial.WrittenText(); }
  void ClearWritten() { vp.serial.ClearWritten(); }
  // How often the whole line `command` + CR was written since the start or ClearWritten.
  int CountWritten(const std::string& command) const;
  sim::Ts940& radio();  // the simulated transceiver (Line::kSimulator only)

  const RadioModel& model() const { return app->model(); }

  common::testing::VirtualPlatform vp;
  std::unique_ptr<sim::SimulatedLink> link;  // null with Line::kManual
  std::unique_ptr<Ts940Ctl> app;
  std::unique_ptr<common::testing::ProgramRunner> run;
};

}  // namespace ts940ctl::testing
