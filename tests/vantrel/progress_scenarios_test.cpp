// The long work of vantrel seen on its screen while it runs: the first
// start reading the 110 memory halves. The count follows the wire, and once
// the work has ended, also early, the screen is what it would have been
// without the line.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "tests/vantrel/ops_scenario.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel::testing {
namespace {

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

// The transceiver falls silent part-way: the count stops, and the I/O Error
// box takes a screen on which the line is not left. The restart reads again and ends as a start
// without a break would.
TEST_F(ProgressScenario, ReadingEndedByASilentTransceiver) {
  const ScreenShot reference = ScreenOfAStartWithoutReading();
  Start();
  ASSERT_TRUE(RunUntil([&] { return ReadCount() >= 30; }));
  const int stopped = *ReadCount();
  SetSilent(true);
  RunFor(1100);
  EXPECT_EQ(ReadCount(), stopped);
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

}  // namespace
}  // namespace vantrel::testing
