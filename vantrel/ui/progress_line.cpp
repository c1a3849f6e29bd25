#include "vantrel/ui/progress_line.h"

#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {

// Between the text and a bar on the same row.
constexpr int kGap = 2;

}  // namespace

ProgressLine::ProgressLine(common::Screen& screen, const ProgressPlace& place, std::string_view label, int total,
                           std::string_view unit)
    : screen_(screen), place_(place), label_(label), total_(std::max(total, 1)), unit_(unit) {
  Save(place_.row, place_.column, place_.width);
  if (place_.barBelow) Save(place_.row + 1, place_.column, place_.width);
  Show(0);
}

ProgressLine::~ProgressLine() { Remove(); }

std::string ProgressLine::Text(int done) const {
  const std::string all = std::to_string(total_);
  std::string count = std::to_string(std::clamp(done, 0, total_));
  count.insert(0, all.size() - count.size(), ' ');
  return label_ + " " + count + " of " + all + unit_;
}

int ProgressLine::BarWidth() const {
  if (place_.barBelow) return place_.width;
  return std::max(0, place_.width - static_cast<int>(Text(total_).size()) - kGap);
}

void ProgressLine::Show(int done) { Show(done, static_cast<double>(std::clamp(done, 0, total_)) / total_); }

void ProgressLine::Show(int done, double barFraction) {
  if (!shown_) return;
  const int width = BarWidth();
  const int filled = static_cast<int>(std::floor(std::clamp(barFraction, 0.0, 1.0) * width + 1e-9));
  std::string bar(static_cast<std::size_t>(filled), kDoneCell);
  bar.append(static_cast<std::size_t>(width - filled), kToDoCell);
  // Nothing goes beyond the cells that were saved.
  const auto fit = [&](std::string text) { return text.substr(0, static_cast<std::size_t>(place_.width)); };
  if (place_.barBelow) {
    Draw(place_.row, place_.column, fit(Text(done)));
    Draw(place_.row + 1, place_.column, bar);
  } else {
    Draw(place_.row, place_.column, fit(Text(done) + std::string(kGap, ' ') + bar));
  }
}

void ProgressLine::Remove() {
  if (!shown_) return;
  shown_ = false;
  const int row = screen_.CursorRow();
  const int column = screen_.CursorCol();
  const int fg = screen_.Foreground();
  const int bg = screen_.Background();
  for (const Saved& s : saved_) {
    screen_.SetColor(s.cell.fg + (s.cell.blink ? 16 : 0), s.cell.bg);
    screen_.PrintAt(s.row, s.column, std::string(1, static_cast<char>(s.cell.ch)));
  }
  screen_.SetColor(fg, bg);
  screen_.Locate(row, column);
}

void ProgressLine::Save(int row, int column, int width) {
  for (int c = column; c < column + width; ++c) saved_.push_back({row, c, screen_.At(row, c)});
}

void ProgressLine::Draw(int row, int column, const std::string& text) {
  const int cursorRow = screen_.CursorRow();
  const int cursorColumn = screen_.CursorCol();
  const int fg = screen_.Foreground();
  const int bg = screen_.Background();
  screen_.SetColor(common::ColorRole::kNormal);
  screen_.PrintAt(row, column, text);
  screen_.SetColor(fg, bg);
  screen_.Locate(cursorRow, cursorColumn);
}

}  // namespace vantrel
