// 80 x 25 text screen model: CP437 cells with colours, a cursor and the
// function-key label line on row 25. Programs only write cells; a terminal
// back end renders the changed cells, tests read them directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

struct Cell {
  std::uint8_t ch = ' ';  // CP437 code
  std::uint8_t fg = 7;    // 0-15
  std::uint8_t bg = 0;    // 0-7
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// What a colour is for. Programs write in roles; each stands for one pair of
// the 16-colour console (foreground on background), and several roles may
// share a pair.
enum class ColorRole {
  kNormal,     // 7 on 0: text, frames and the legend
  kHeader,     // 13 on 0: the program's name and version
  kReadout,    // 13 on 0: the frequency read-out
  kNotice,     // 13 on 0: an operation's notices, menus and hints
  kHighlight,  // 15 on 0: lit indicators and legend words, questions
  kBlinking,   // 15 on 0, blinking: a state that holds until released
  kWarning,    // 14 on 0: what needs the operator's attention first
  kInverse,    // 0 on 7: a bar that asks for a key
};

struct ColorPair {
  int fg;  // 0-15, +16 for blinking
  int bg;  // 0-7
};
ColorPair ColorOf(ColorRole role);

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  Screen();

  // All cells blank in the current colours, cursor to (1, 1).
  void Clear();
  // Rows 1-25, columns 1-80; out-of-range values are clamped.
  void Locate(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void SetCursorVisible(bool visible);
  bool CursorVisible() const { return cursorVisible_; }

  // Foreground 0-15, +16 for blinking (16-31); background 0-7.
  void SetColor(int fg, int bg);
  void SetColor(ColorRole role) {
    const ColorPair pair = ColorOf(role);
    SetColor(pair.fg, pair.bg);
  }
  int Foreground() const { return fg_; }
  int Background() const { return bg_; }

  // Writes CP437 text at the cursor in the current colours. Text wraps at
  // column 80 to the next row; a line end moves to column 1 of the next row.
  // Nothing ever scrolls: on row 25 the cursor stays on row 25.
  void Print(std::string_view text, bool lineEnd = false);
  void PrintAt(int row, int col, std::string_view text, bool lineEnd = false) {
    Locate(row, col);
    Print(text, lineEnd);
  }

  void Beep();
  int BeepCount() const { return beeps_; }

  // Function-key label line (keys 1-10, labels of up to 15 characters).
  // While shown, row 25 holds ten 8-column fields: the key number followed by
  // the first 6 characters of the label (5 for key 10), blank padded.
  void SetKeyLabel(int key, std::string_view label);
  const std::string& KeyLabel(int key) const;
  void SetLabelLineVisible(bool visible);
  bool LabelLineVisible() const { return labelsVisible_; }

  // Inspection.
  const Cell& At(int row, int col) const;
  // CP437 bytes of a row from col, len characters (to the end when len < 0).
  std::string Text(int row, int col = 1, int len = -1) const;
  // The same text converted to UTF-8 (for test messages).
  std::string Utf8Text(int row, int col = 1, int len = -1) const;

  // Change tracking for back ends: bumped on every change of a cell, the
  // cursor or the label line; RowVersion tells which rows changed.
  std::uint64_t Version() const { return version_; }
  std::uint64_t RowVersion(int row) const { return rowVersion_[row - 1]; }

 private:
  void Put(int row, int col, std::uint8_t ch);
  void RenderLabelLine();
  void Touch(int row);

  std::array<std::array<Cell, kCols>, kRows> cells_{};
  std::array<std::uint64_t, kRows> rowVersion_{};
  std::array<std::string, 10> labels_{};
  int row_ = 1, col_ = 1;
  int fg_ = 7, bg_ = 0;
  bool cursorVisible_ = false;
  bool labelsVisible_ = false;
  int beeps_ = 0;
  std::uint64_t version_ = 1;
};

}  // namespace common
