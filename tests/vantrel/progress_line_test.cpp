// The progress line on a screen of its own: its text and bar at each place
// the program uses, its colour, and what it leaves behind.
#include "vantrel/ui/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/screen.h"

namespace vantrel {
namespace {

std::string Bar(int done, int toDo) {
  return std::string(static_cast<std::size_t>(done), ProgressLine::kDoneCell) +
         std::string(static_cast<std::size_t>(toDo), ProgressLine::kToDoCell);
}

std::vector<common::Cell> Cells(const common::Screen& screen) {
  std::vector<common::Cell> cells;
  for (int row = 1; row <= common::Screen::kRows; ++row) {
    for (int col = 1; col <= common::Screen::kCols; ++col) cells.push_back(screen.At(row, col));
  }
  return cells;
}

struct Drawn {
  const char* what;
  ProgressPlace place;
  const char* label;
  int total;
  const char* unit;
  int done;
  double barFraction;  // < 0: the count's own fraction
  // The rows as drawn: the place's first row from its column, and the row
  // below ("" when the bar is on the first row).
  std::string row;
  std::string rowBelow;
};

TEST(ProgressLineTest, CountAndBarAtEachPlace) {
  const std::vector<Drawn> table = {
      // Start-up, one row of 79: text (25), two blanks, bar of 52.
      {"reading, start", kStartupReadPlace, "Reading memory", 110, "", 0, -1,
       "Reading memory   0 of 110  " + Bar(0, 52), ""},
      {"reading, part-way", kStartupReadPlace, "Reading memory", 110, "", 37, -1,
       "Reading memory  37 of 110  " + Bar(17, 35), ""},
      {"reading, done", kStartupReadPlace, "Reading memory", 110, "", 110, -1,
       "Reading memory 110 of 110  " + Bar(52, 0), ""},
      {"reading, beyond the total", kStartupReadPlace, "Reading memory", 110, "", 200, -1,
       "Reading memory 110 of 110  " + Bar(52, 0), ""},
      // The guard: whole seconds in the count, the bar in finer steps.
      {"waiting", kStartupWaitPlace, "Waiting for the TS-440S to answer", 3, " s", 1, 0.5,
       "Waiting for the TS-440S to answer 1 of 3 s  " + Bar(17, 18), ""},
      // The panel: the text on one row, the bar of 21 below it.
      {"writing, part-way", kPanelProgressPlace, "Writing", 110, "", 55, -1, "Writing  55 of 110",
       Bar(10, 11)},
      {"writing, done", kPanelProgressPlace, "Writing", 110, "", 110, -1, "Writing 110 of 110", Bar(21, 0)},
  };
  for (const Drawn& d : table) {
    SCOPED_TRACE(d.what);
    common::Screen screen;
    ProgressLine line(screen, d.place, d.label, d.total, d.unit);
    if (d.barFraction < 0) {
      line.Show(d.done);
    } else {
      line.Show(d.done, d.barFraction);
    }
    EXPECT_EQ(screen.Utf8Text(d.place.row, d.place.column, static_cast<int>(d.row.size())),
              common::Cp437ToUtf8(d.row));
    if (!d.rowBelow.empty()) {
      EXPECT_EQ(screen.Utf8Text(d.place.row + 1, d.place.column, d.place.width),
                common::Cp437ToUtf8(d.rowBelow));
    }
    // Nothing outside the place.
    const int rows = d.place.barBelow ? 2 : 1;
    for (int row = 1; row <= common::Screen::kRows; ++row) {
      for (int col = 1; col <= common::Screen::kCols; ++col) {
        const bool inside = row >= d.place.row && row < d.place.row + rows && col >= d.place.column &&
                            col < d.place.column + d.place.width;
        if (!inside) {
          EXPECT_EQ(screen.At(row, col).ch, ' ') << "(" << row << ", " << col << ")";
        }
      }
    }
  }
}

// However the work ends (the line removed, or its owner gone), every cell,
// the cursor and the colour are as they were; the line itself is drawn in
// the normal colour whatever colour is in force.
TEST(ProgressLineTest, DrawnInTheNormalColourAndRemovedWithoutATrace) {
  common::Screen screen;
  screen.SetColor(common::ColorRole::kWarning);
  screen.PrintAt(24, 1, "what stood here");
  screen.SetColor(15 + 16, 1);
  screen.PrintAt(24, 70, "blinking");
  screen.PrintAt(22, 1, "Press any key", false);
  const auto before = Cells(screen);
  const int row = screen.CursorRow();
  const int col = screen.CursorCol();

  for (const bool byDestructor : {false, true}) {
    SCOPED_TRACE(byDestructor ? "owner gone" : "removed");
    {
      ProgressLine line(screen, kStartupReadPlace, "Reading memory", 110);
      line.Show(50);
      for (int c = kStartupReadPlace.column; c < kStartupReadPlace.column + kStartupReadPlace.width; ++c) {
        const common::Cell& cell = screen.At(kStartupReadPlace.row, c);
        EXPECT_EQ(cell.fg, 7) << c;
        EXPECT_EQ(cell.bg, 0) << c;
        EXPECT_FALSE(cell.blink) << c;
      }
      EXPECT_EQ(screen.CursorRow(), row);
      EXPECT_EQ(screen.CursorCol(), col);
      EXPECT_EQ(screen.Foreground(), 15 + 16);
      EXPECT_EQ(screen.Background(), 1);
      if (!byDestructor) {
        line.Remove();
        EXPECT_TRUE(Cells(screen) == before);
        line.Show(60);  // after the end: nothing
        line.Remove();
      }
    }
    EXPECT_TRUE(Cells(screen) == before);
    EXPECT_EQ(screen.Text(24, 1, 15), "what stood here");
    EXPECT_EQ(screen.At(24, 70).fg, 15);
    EXPECT_TRUE(screen.At(24, 70).blink);
    EXPECT_EQ(screen.CursorRow(), row);
    EXPECT_EQ(screen.CursorCol(), col);
    EXPECT_EQ(screen.Foreground(), 15 + 16);
    EXPECT_EQ(screen.Background(), 1);
  }
}

TEST(ProgressLineTest, ATextWiderThanItsPlaceIsCut) {
  common::Screen screen;
  {
    ProgressLine line(screen, ProgressPlace{.row = 5, .column = 10, .width = 12}, "A label too long", 110);
    EXPECT_EQ(line.BarWidth(), 0);
    EXPECT_EQ(screen.Text(5, 10, 12), "A label too ");
    EXPECT_EQ(screen.Text(5, 22, 1), " ");
  }
  EXPECT_EQ(screen.Text(5), std::string(80, ' '));
}

}  // namespace
}  // namespace vantrel
