#include "common/screen.h"

#include <algorithm>

#include "common/cp437.h"

namespace common {

ColorPair ColorOf(ColorRole role) {
  switch (role) {
    case ColorRole::kHeader:
    case ColorRole::kReadout:
    case ColorRole::kNotice: return {13, 0};
    case ColorRole::kHighlight: return {15, 0};
    case ColorRole::kBlinking: return {15 + 16, 0};
    case ColorRole::kWarning: return {14, 0};
    case ColorRole::kInverse: return {0, 7};
    case ColorRole::kNormal: break;
  }
  return {7, 0};
}

Screen::Screen() { Clear(); }

void Screen::Touch(int row) {
  ++version_;
  rowVersion_[row - 1] = version_;
}

void Screen::Clear() {
  for (int r = 1; r <= kRows; ++r) {
    for (auto& c : cells_[r - 1]) {
      c = Cell{' ', static_cast<std::uint8_t>(fg_ & 15), static_cast<std::uint8_t>(bg_),
               fg_ >= 16};
    }
    Touch(r);
  }
  row_ = 1;
  col_ = 1;
  if (labelsVisible_) RenderLabelLine();
}

void Screen::Locate(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
  ++version_;
}

void Screen::SetCursorVisible(bool visible) {
  if (visible != cursorVisible_) ++version_;
  cursorVisible_ = visible;
}

void Screen::SetColor(int fg, int bg) {
  fg_ = std::clamp(fg, 0, 31);
  bg_ = std::clamp(bg, 0, 7);
}

void Screen::Put(int row, int col, std::uint8_t ch) {
  Cell c{ch, static_cast<std::uint8_t>(fg_ & 15), static_cast<std::uint8_t>(bg_), fg_ >= 16};
  Cell& dst = cells_[row - 1][col - 1];
  if (!(dst == c)) {
    dst = c;
    Touch(row);
  }
}

void Screen::Print(std::string_view text, bool lineEnd) {
  for (char ch : text) {
    if (col_ > kCols) {  // a pending wrap from the previous character
      col_ = 1;
      if (row_ < kRows) ++row_;
    }
    Put(row_, col_, static_cast<std::uint8_t>(ch));
    ++col_;
  }
  if (lineEnd) {
    col_ = 1;
    if (row_ < kRows) ++row_;
  } else if (col_ > kCols) {
    col_ = 1;
    if (row_ < kRows) ++row_;
  }
  ++version_;
}

void Screen::Beep() {
  ++beeps_;
  ++version_;
}

void Screen::SetKeyLabel(int key, std::string_view label) {
  if (key < 1 || key > 10) return;
  labels_[key - 1] = std::string(label.substr(0, 15));
  if (labelsVisible_) RenderLabelLine();
}

const std::string& Screen::KeyLabel(int key) const {
  static const std::string kEmpty;
  if (key < 1 || key > 10) return kEmpty;
  return labels_[key - 1];
}

void Screen::SetLabelLineVisible(bool visible) {
  labelsVisible_ = visible;
  if (visible) {
    RenderLabelLine();
  } else {
    for (auto& c : cells_[kRows - 1]) c = Cell{};
    Touch(kRows);
  }
}

void Screen::RenderLabelLine() {
  std::string line;
  for (int k = 1; k <= 10; ++k) {
    std::string field = std::to_string(k) + labels_[k - 1].substr(0, k == 10 ? 5 : 6);
    field.resize(8, ' ');
    line += field;
  }
  for (int c = 1; c <= kCols; ++c) {
    cells_[kRows - 1][c - 1] = Cell{static_cast<std::uint8_t>(line[c - 1]), 7, 0, false};
  }
  Touch(kRows);
}

const Cell& Screen::At(int row, int col) const {
  return cells_[std::clamp(row, 1, kRows) - 1][std::clamp(col, 1, kCols) - 1];
}

std::string Screen::Text(int row, int col, int len) const {
  std::string out;
  if (row < 1 || row > kRows) return out;
  int last = len < 0 ? kCols : std::min(kCols, col + len - 1);
  for (int c = std::max(col, 1); c <= last; ++c) out += static_cast<char>(cells_[row - 1][c - 1].ch);
  return out;
}

std::string Screen::Utf8Text(int row, int col, int len) const {
  return Cp437ToUtf8(Text(row, col, len));
}

}  // namespace common
