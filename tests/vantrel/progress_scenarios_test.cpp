// The long work of vantrel seen on its screen while it runs: the first
// start reading the 110 memory halves, FILES Open and Clear XCVR writing
// 110 channels, INCR stepping a typed offset, and a start-up exchange
// waiting out its guard. The count follows the wire, and once the work has
// ended, also early, the screen is what it would have been without the
// line.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "tests/vantrel/ops_scenario.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel::testing {
namespace {

constexpr int kMemoryLength = 24;  // a memory write or answer

struct ScreenShot {
  std::vector<common::Cell> cells;
  int cursorRow = 0;
  int cursorCol = 0;
  bool cursorVisible = false;
};

ScreenShot Capture(const common::Screen& screen) {
  ScreenShot shot;
  for (int row = 1; row <= common::Screen::kRows; ++row) {
    for (int col = 1; col <= common::Screen::kCols; ++col) shot.cells.push_back(screen.At(row, col));
  }
  shot.cursorRow = screen.CursorRow();
  shot.cursorCol = screen.CursorCol();
  shot.cursorVisible = screen.CursorVisible();
  return shot;
}

// A place of the screen left out of a comparison.
struct Span {
  int row, column, width;
  bool Holds(int r, int c) const { return r == row && c >= column && c < column + width; }
};
// The time of day moves on while the work runs.
constexpr Span kClock{10, 7, 8};

// Whether a comparison looks at where the cursor is. On the start-up screen
// it matters: the next text is printed there. On the main screen it is
// hidden, and left wherever the last text was printed.
enum class Cursor { kCompared, kPlaceIgnored };

// The rows where `now` differs from `then`, as text, outside `ignored`, and
// the cursor; "" when nothing does.
std::string Differences(const ScreenShot& then, const ScreenShot& now, const std::vector<Span>& ignored = {},
                        Cursor cursor = Cursor::kCompared) {
  std::string out;
  auto text = [](const ScreenShot& s, int row) {
    std::string t;
    for (int col = 1; col <= common::Screen::kCols; ++col) {
      t += static_cast<char>(s.cells[static_cast<std::size_t>((row - 1) * common::Screen::kCols + col - 1)].ch);
    }
    return common::Cp437ToUtf8(t);
  };
  for (int row = 1; row <= common::Screen::kRows; ++row) {
    for (int col = 1; col <= common::Screen::kCols; ++col) {
      bool skip = false;
      for (const Span& span : ignored) skip = skip || span.Holds(row, col);
      const std::size_t at = static_cast<std::size_t>((row - 1) * common::Screen::kCols + col - 1);
      if (!skip && !(then.cells[at] == now.cells[at])) {
        out += "row " + std::to_string(row) + " was |" + text(then, row) + "|\n       is |" + text(now, row) + "|\n";
        break;
      }
    }
  }
  const bool placeDiffers = then.cursorRow != now.cursorRow || then.cursorCol != now.cursorCol;
  if ((cursor == Cursor::kCompared && placeDiffers) || then.cursorVisible != now.cursorVisible) {
    out += "cursor was (" + std::to_string(then.cursorRow) + ", " + std::to_string(then.cursorCol) + ") is (" +
           std::to_string(now.cursorRow) + ", " + std::to_string(now.cursorCol) + ")\n";
  }
  return out;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Bar(int done, int width) {
  return std::string(static_cast<std::size_t>(done), ProgressLine::kDoneCell) +
         std::string(static_cast<std::size_t>(width - done), ProgressLine::kToDoCell);
}

std::string Padded3(int n) {
  std::string s = std::to_string(n);
  return std::string(3 - s.size(), ' ') + s;
}

class ProgressScenario : public OpsScenario {
 protected:
  // The start-up screen at "Press any key" of a start that loads its
  // memory file and reads no channels; the directory is left for a first
  // use ("vantrel.def" with port 1 and no file name).
  ScreenShot ScreenOfAStartWithoutReading() {
    WriteConfig("DEFAULT.MRY", '1');
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    ScreenShot shot;
    {
      OwnProgram reference;
      EXPECT_TRUE(reference.run.RunUntil([&] { return reference.ScreenHas("Press any key to continue . . ."); },
                                         5000));
      shot = Capture(reference.platform.screen);
    }
    std::filesystem::remove("DEFAULT.MRY");
    WriteConfig("", '1');
    return shot;
  }

  // The count of the reading line on row 24, or none while it is not shown.
  std::optional<int> ReadCount() const {
    if (Text(24, 1, 15) != "Reading memory ") return std::nullopt;
    return std::stoi(Text(24, 16, 3));
  }
  // The count of the writing line in the panel, row 22.
  std::optional<int> WriteCount() const {
    if (Text(22, 3, 8) != "Writing ") return std::nullopt;
    return std::stoi(Text(22, 11, 3));
  }
  // Memory writes whose last character has gone out on the line.
  int WritesGone() {
    const auto written = static_cast<int>(Count(Written(), "mw"));
    const auto unsent = static_cast<int>(vp.serial.OutputPending());
    return written - (unsent + kMemoryLength - 1) / kMemoryLength;
  }
  // The transceiver at the line's real speed, so that the writes take their
  // line time.
  void PaceTheLink() {
    link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{.pace = true});
    vp.serial.SetPeer(link.get());
  }
};

TEST_F(ProgressScenario, FirstStartCountsTheMemoryReadsBelowTheTitle) {
  const ScreenShot reference = ScreenOfAStartWithoutReading();
  Start();
  // Part-way, at a few moments: the count is the answers read (the next
  // read is on its way), the bar follows it, and the title is untouched.
  for (const int atLeast : {0, 1, 55, 109}) {
    SCOPED_TRACE(atLeast);
    ASSERT_TRUE(RunUntil([&] { return ReadCount() >= atLeast; }, 10000, 1));
    const int n = *ReadCount();
    EXPECT_EQ(Text(24, 1, 27), "Reading memory " + Padded3(n) + " of 110  ");
    EXPECT_EQ(Text(24, 28, 52), Bar(n * 52 / 110, 52));
    EXPECT_EQ(Text(24, 80, 1), " ");
    EXPECT_EQ(static_cast<int>(Count(Written(), "mr")), n + 1);
    for (int col = 1; col <= 79; ++col) {
      EXPECT_EQ(vp.screen.At(24, col).fg, 7) << col;
      EXPECT_EQ(vp.screen.At(24, col).bg, 0) << col;
    }
    EXPECT_EQ(Text(23), std::string(80, ' ')) << "no wait is shown for a transceiver that answers";
    EXPECT_EQ(Text(22), std::string(80, ' '));
    ScreenShot now = Capture(vp.screen);
    // The reference has printed "Press any key" at the cursor, which the
    // title left at the start of row 22.
    EXPECT_EQ(Differences(reference, now, {{22, 1, 80}, {24, 1, 80}}, Cursor::kPlaceIgnored), "");
    EXPECT_EQ(now.cursorRow, 22);
    EXPECT_EQ(now.cursorCol, 1);
  }
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Differences(reference, Capture(vp.screen)), "");
  EXPECT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
}

// The transceiver falls silent part-way: the count stops, the wait for the
// answer shows above it, and the I/O Error box takes a screen on which
// neither line is left. The restart reads again and ends as a start
// without a break would.
TEST_F(ProgressScenario, ReadingEndedByASilentTransceiver) {
  const ScreenShot reference = ScreenOfAStartWithoutReading();
  Start();
  ASSERT_TRUE(RunUntil([&] { return ReadCount() >= 30; }));
  const int stopped = *ReadCount();
  SetSilent(true);
  RunFor(1100);
  EXPECT_EQ(ReadCount(), stopped);
  EXPECT_EQ(Text(23, 1, 44), "Waiting for the TS-440S to answer 1 of 3 s  ");
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("I/O Error"); }, 2500));
  EXPECT_EQ(Text(3, 29, 25), "\xC9" + std::string(23, '\xCD') + "\xBB");
  EXPECT_EQ(Text(4, 37, 9), "I/O Error");
  EXPECT_EQ(Text(6, 31, 19), "The TS-440S has not");
  EXPECT_EQ(Text(12, 31, 12), "the Vantrel.");
  for (int row : {23, 24}) EXPECT_EQ(Text(row), std::string(80, ' ')) << row;
  EXPECT_FALSE(Exists("DEFAULT.MRY"));

  SetSilent(false);
  Type(" ");
  ASSERT_TRUE(RunUntil([&] { return ReadCount().has_value(); }));
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Differences(reference, Capture(vp.screen)), "");
}

// A start-up exchange with no answer: nothing for the first second, then
// the seconds of the guard counted on row 23 until the box comes.
TEST_F(ProgressScenario, StartupWaitForASilentTransceiverIsCounted) {
  const ScreenShot reference = ScreenOfAStartWithoutReading();
  WriteConfig("DEFAULT.MRY", '1');
  WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
  SetSilent(true);
  Start();
  ASSERT_TRUE(RunUntil([&] { return Written().find("if;") != std::string::npos; }, 1000));
  std::int64_t asked = -1;
  for (const common::WrittenChunk& chunk : vp.serial.Written()) {
    if (chunk.bytes == "if;") asked = chunk.atMs;
  }
  ASSERT_GE(asked, 0);
  struct Moment {
    std::int64_t afterMs;
    std::string row23;  // "" for a blank row
    int barCells;       // of 35
  };
  for (const Moment& m : {Moment{900, "", 0}, Moment{1000, "1 of 3 s", 11}, Moment{1500, "1 of 3 s", 17},
                          Moment{2000, "2 of 3 s", 23}, Moment{2900, "2 of 3 s", 33}}) {
    SCOPED_TRACE(m.afterMs);
    RunFor(asked + m.afterMs - Now());
    if (m.row23.empty()) {
      EXPECT_EQ(Text(23), std::string(80, ' '));
    } else {
      EXPECT_EQ(Text(23, 1, 44), "Waiting for the TS-440S to answer " + m.row23 + "  ");
      EXPECT_EQ(Text(23, 45, 35), Bar(m.barCells, 35));
    }
    EXPECT_EQ(Differences(reference, Capture(vp.screen), {{22, 1, 80}, {23, 1, 80}}, Cursor::kPlaceIgnored), "");
    EXPECT_EQ(vp.screen.CursorRow(), 22);
    EXPECT_EQ(vp.screen.CursorCol(), 1);
  }
  RunFor(asked + 3000 - Now());
  EXPECT_EQ(Text(4, 37, 9), "I/O Error");
  EXPECT_EQ(Text(23), std::string(80, ' '));
}

struct WriteCase {
  const char* operation;
  const char* keys;  // after F6
};

class WritesProgress : public ProgressScenario, public ::testing::WithParamInterface<WriteCase> {};

// FILES Open and Clear XCVR of the memory file in use (a cleared list):
// what the screen shows at the end is what it showed before, so the line
// must have left nothing behind.
TEST_P(WritesProgress, CountedInThePanelAsTheyGoOut) {
  PaceTheLink();
  // Every channel empty, as the operations leave them: the source list's
  // channel line reads the same before and after.
  radio().mutableState().channels = {};
  StartToMainScreen();
  RunFor(1100);
  const ScreenShot before = Capture(vp.screen);
  ClearWritten();
  FunctionKey(6);
  RunFor(200);
  Type(GetParam().keys);
  ASSERT_TRUE(RunUntil([&] { return WriteCount().has_value(); }));
  const ScreenShot start = Capture(vp.screen);
  for (const int atLeast : {1, 55, 100}) {
    SCOPED_TRACE(atLeast);
    ASSERT_TRUE(RunUntil([&] { return WriteCount() >= atLeast; }));
    const int n = *WriteCount();
    EXPECT_EQ(n, WritesGone());
    EXPECT_EQ(Text(22, 2, 23), " Writing " + Padded3(n) + " of 110" + std::string(4, ' '));
    EXPECT_EQ(Text(23, 2, 23), " " + Bar(n * 21 / 110, 21) + " ");
    // The pull-down, its prompt and the name typed stay as they are, and
    // so does everything outside the panel.
    EXPECT_EQ(Text(13, 7, 12), "Memory Files");
    EXPECT_EQ(Text(20, 6, 13), "Name: DEFAULT");
    EXPECT_EQ(Text(21, 2, 23), std::string(23, ' '));
    EXPECT_EQ(Differences(start, Capture(vp.screen), {kClock, {22, 2, 23}, {23, 2, 23}}, Cursor::kPlaceIgnored),
              "");
  }
  ASSERT_TRUE(RunUntil([&] { return Written().find("ai1;") != std::string::npos; }));
  RunFor(1100);  // the status update after the operation
  EXPECT_EQ(Differences(before, Capture(vp.screen), {kClock}, Cursor::kPlaceIgnored), "");

  // The writes went out back to back: each one was handed to the port
  // before the one ahead of it had left, and the operation ended once the
  // last one had.
  double lineFree = 0;
  std::size_t writes = 0;
  std::int64_t closedAt = -1;
  for (const common::WrittenChunk& chunk : vp.serial.Written()) {
    if (chunk.bytes.rfind("mw", 0) == 0) {
      const auto at = static_cast<double>(chunk.atMs);
      if (writes > 0) {
        EXPECT_LE(at, lineFree) << "the line was idle before write " << writes + 1;
      }
      lineFree = std::max(at, lineFree) + kMemoryLength * link->CharMs();
      ++writes;
    } else if (chunk.bytes == "ai1;" && closedAt < 0) {
      closedAt = chunk.atMs;
    }
  }
  EXPECT_EQ(writes, 110u);
  EXPECT_GE(static_cast<double>(closedAt), lineFree - 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Files, WritesProgress,
                         ::testing::Values(WriteCase{"Open", "odefault\r"}, WriteCase{"ClearXcvr", "cdefault\ry"}),
                         [](const auto& info) { return std::string(info.param.operation); });

// The operation ends once its writes are on the line, not while seconds of
// them still wait in the port: an exchange started right after it is
// answered within its guard (behind 110 queued writes it would wait about
// 5 seconds and end in the I/O Error box).
TEST_F(ProgressScenario, AnExchangeRightAfterTheWritesIsAnsweredInTime) {
  PaceTheLink();
  StartToMainScreen();
  FunctionKey(6);
  RunFor(200);
  Type("cdefault\ry");
  ASSERT_TRUE(RunUntil([&] { return Text(25, 1, 8) == "1SELECT "; }));
  ClearWritten();
  Open(2);  // FREQ of channel 07: its half is read, changed and written back
  Keys("7\r", 200);
  Keys("7.1\r", 3500);
  EXPECT_FALSE(ScreenHas("I/O Error"));
  EXPECT_EQ(OperationWire(), "ai0;mr0007;Mw000700007100000100000;ai1;");
  EXPECT_EQ(radio().state().channels[7].rxFreq, 7100000);
}

// INCR with a typed offset steps it 10 Hz at a time, 25 ms a step: a run
// of a second or more is counted below the pull-down, a shorter one is not.
TEST_F(ProgressScenario, OffsetStepsOfASecondOrMoreAreCounted) {
  struct Run {
    const char* typed;
    int steps;
    bool counted;
  };
  StartToMainScreen();
  // One after the other, from the offset the run before has left.
  for (const Run run : {Run{"1.27\r", 127, true}, Run{"-1.27\r", 254, true}, Run{"-0.9\r", 37, false}}) {
    SCOPED_TRACE(run.typed);
    RunFor(1100);
    const ScreenShot before = Capture(vp.screen);
    const int incrementRow = Text(7, 23, 3) == std::string(3, '\xC4') ? 8 : 7;
    Open(4);
    Type(run.typed);
    RunFor(300);
    if (run.counted) {
      for (const int atLeast : {1, run.steps / 2, run.steps - 1}) {
        SCOPED_TRACE(atLeast);
        ASSERT_TRUE(RunUntil([&] { return Text(22, 3, 9) == "Stepping " && std::stoi(Text(22, 12, 3)) >= atLeast; }));
        const int n = std::stoi(Text(22, 12, 3));
        EXPECT_EQ(n, static_cast<int>(Count(Written(), "ru;") + Count(Written(), "rd;")));
        EXPECT_EQ(Text(22, 2, 23), " Stepping " + Padded3(n) + " of " + std::to_string(run.steps) + "   ");
        EXPECT_EQ(Text(23, 2, 23), " " + Bar(n * 21 / run.steps, 21) + " ");
        EXPECT_EQ(Text(13, 6, 14), "Increment Tune");
      }
    } else {
      EXPECT_EQ(Text(22, 2, 23), std::string(23, ' '));
      EXPECT_EQ(Text(23, 2, 23), std::string(23, ' '));
    }
    ASSERT_TRUE(RunUntil([&] { return Written().find("ai1;") != std::string::npos; }, 8000));
    EXPECT_EQ(Count(Written(), "ru;") + Count(Written(), "rd;"), static_cast<std::size_t>(run.steps));
    RunFor(1100);  // the report of the new offset
    EXPECT_EQ(Differences(before, Capture(vp.screen), {kClock, {incrementRow, 23, 19}}, Cursor::kPlaceIgnored), "");
  }
}

// The serial device goes away part-way: the writes end, the operation
// closes with nothing of the line left, and the I/O Error box follows in
// the panel as for any dead link.
TEST_F(ProgressScenario, WritesEndedByAVanishedDevice) {
  PaceTheLink();
  StartToMainScreen();
  RunFor(1100);
  const ScreenShot before = Capture(vp.screen);
  FunctionKey(6);
  RunFor(200);
  Type("odefault\r");
  ASSERT_TRUE(RunUntil([&] { return WriteCount() >= 20; }));
  vp.serial.SetGone(true);
  ASSERT_TRUE(RunUntil([&] { return Text(25, 1, 8) == "1SELECT "; }, 1000));
  EXPECT_EQ(Differences(before, Capture(vp.screen), {kClock}, Cursor::kPlaceIgnored), "");
  ASSERT_TRUE(RunUntil([&] { return Text(13, 9, 9) == "I/O Error"; }, 4000));
  EXPECT_EQ(Text(15, 3, 19), "The TS-440S has not");
  EXPECT_EQ(Text(21, 3, 12), "the Vantrel.");
  EXPECT_EQ(Text(22, 2, 23), std::string(23, ' '));
  EXPECT_EQ(Text(23, 2, 23), std::string(23, ' '));
}

}  // namespace
}  // namespace vantrel::testing
