// A progress line for work of a known number of steps that the operator
// would otherwise watch with nothing moving: "Reading memory  37 of 110"
// and a bar of CP437 blocks, in the normal colour, on cells the screen
// leaves unused while the work runs. Whatever stood there (cells, and the
// cursor and colour in force) is back when the line is removed, so that the
// texts printed after the work land where they would have without it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/screen.h"

namespace vantrel {

// Where a progress line goes: `width` columns from (row, column). The bar
// follows the text on the same row, or fills the next row when barBelow.
struct ProgressPlace {
  int row = 0;
  int column = 0;
  int width = 0;
  bool barBelow = false;
};

// During the start-up the title screen (rows 1-21) or a cleared screen is
// shown; "Press any key to continue . . ." and a start-up notice go on the
// rows below the title from row 22. Rows 23 and 24 stay free until the
// reading is done: the wait for a silent transceiver is shown on row 23 and
// the reading of the memory channels on row 24, the last row above the
// label line.
inline constexpr ProgressPlace kStartupWaitPlace{.row = 23, .column = 1, .width = 79};
inline constexpr ProgressPlace kStartupReadPlace{.row = 24, .column = 1, .width = 79};
// In the lower-left panel, below a pull-down of five items (FILES, INCR):
// the title and items take rows 13-18, the prompt row 19, FILES' name row
// 20; a message would take the two rows below the last field, but none
// comes while the work runs. The text goes on row 22 and the bar below it
// on row 23, inside the frame (columns 3-23, where the menu items stand).
inline constexpr ProgressPlace kPanelProgressPlace{.row = 22, .column = 3, .width = 21, .barBelow = true};

class ProgressLine {
 public:
  // The line appears at once with a count of 0. `unit` follows the total
  // (" s" gives "1 of 3 s").
  ProgressLine(common::Screen& screen, const ProgressPlace& place, std::string_view label, int total,
               std::string_view unit = "");
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // `done` of the total in the count and in the bar; the bar may go in
  // finer steps than the count (a fraction of 0 to 1).
  void Show(int done);
  void Show(int done, double barFraction);
  // What stood under the line, back; nothing after the first time.
  void Remove();

  // Text and bar as they are drawn for `done` (for the tests).
  std::string Text(int done) const;
  int BarWidth() const;
  static constexpr char kDoneCell = '\xDB';  // full block
  static constexpr char kToDoCell = '\xB0';  // light shade

 private:
  struct Saved {
    int row;
    int column;
    common::Cell cell;
  };
  void Save(int row, int column, int width);
  // Prints in the normal colour, leaving the cursor and colour as they were.
  void Draw(int row, int column, const std::string& text);

  common::Screen& screen_;
  ProgressPlace place_;
  std::string label_;
  int total_;
  std::string unit_;
  std::vector<Saved> saved_;
  bool shown_ = true;
};

}  // namespace vantrel
