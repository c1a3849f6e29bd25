// The main screen: the frame, the box primitives, the clock row and the
// memory list.
#include <string>

#include "vantrel/ui/main_screen.h"

#include "vantrel/core/program.h"

namespace vantrel {

namespace {

constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD', kVertical = '\xBA';
constexpr char kTeeRight = '\xCC', kTeeLeft = '\xB9', kTeeDown = '\xCB', kTeeUp = '\xCA';
constexpr char kThin = '\xB3';

}  // namespace

void DrawBox(common::Screen& sc, const Box& box) {
  const int inner = box.right - box.left - 1;
  sc.PrintAt(box.top, box.left, kTopLeft + Repeat(inner, kHorizontal) + kTopRight);
  for (int row = box.top + 1; row <= box.bottom - 1; ++row) {
    sc.PrintAt(row, box.left, std::string(1, kVertical));
    sc.PrintAt(row, box.right, std::string(1, kVertical));
  }
  sc.PrintAt(box.bottom, box.left, kBottomLeft + Repeat(inner, kHorizontal) + kBottomRight);
}

void ClearBox(common::Screen& sc, const Box& box) {
  const std::string blanks = Repeat(box.right - box.left - 1, ' ');
  for (int row = box.top + 1; row <= box.bottom - 1; ++row) sc.PrintAt(row, box.left + 1, blanks);
}

void Vantrel::RestorePanel() {
  ClearBox(p_.screen, kPanelBox);
  DrawSmallLogo();
}

void Vantrel::DrawMainScreen() {
  auto& sc = p_.screen;
  auto put = [&](int row, int col, char c) { sc.PrintAt(row, col, std::string(1, c)); };

  // Status box with its dividers.
  DrawBox(sc, kStatusBox);
  put(1, 22, kTeeDown);
  for (int row = 2; row <= 8; ++row) put(row, 22, kVertical);
  sc.PrintAt(5, 1, kTeeRight + Repeat(20, kHorizontal) + kTeeLeft);
  sc.PrintAt(9, 1, kTeeRight + Repeat(40, kHorizontal) + kTeeLeft);
  put(9, 15, kTeeDown);
  put(9, 22, kTeeUp);
  put(9, 28, kTeeDown);
  put(11, 15, kTeeUp);
  put(11, 28, kTeeUp);
  sc.PrintAt(2, 8, "RECEIVE");
  sc.PrintAt(6, 8, "TRANSMIT");
  sc.PrintAt(10, 2, "Time:" + Repeat(8, ' ') + kVertical);
  sc.PrintAt(10, 28, std::string(1, kVertical) + "Date:");

  // Memory list frame.
  sc.PrintAt(1, 44, kTopLeft + Repeat(35, kHorizontal) + kTopRight);
  for (int row = 2; row <= 23; ++row) {
    put(row, 80, kVertical);
    put(row, 62, kThin);
  }
  for (int row = 2; row <= 11; ++row) put(row, 44, kVertical);
  sc.PrintAt(12, 26, kTopLeft + Repeat(17, kHorizontal) + kBottomRight);
  for (int row = 13; row <= 23; ++row) {
    put(row, 26, kVertical);
    put(row, 44, kThin);
  }
  sc.PrintAt(24, 26, kBottomLeft + Repeat(53, kHorizontal) + kBottomRight);

  ShowTransmitSign();

  // The clock row was just redrawn: show everything again.
  shownTime_.clear();
  shownDate_.clear();
  shownFileName_.reset();
  ShowMemoryPage();
}

void Vantrel::ShowTransmitSign() {
  auto& sc = p_.screen;
  // Columns 2-21 of row 6, the label centred in them.
  constexpr std::size_t kWidth = 20;
  if (!model_.status || !model_.status->transmitting) {
    sc.PrintAt(6, 2, Repeat(6, ' ') + "TRANSMIT" + Repeat(6, ' '));
    return;
  }
  const std::string keyer = options_.server != nullptr ? options_.server->KeyerAddress() : "";
  std::string text = keyer.empty() ? "     ON THE AIR" : "TX " + keyer;
  text.resize(kWidth, ' ');
  sc.SetColor(common::ColorRole::kInverse);
  sc.PrintAt(6, 2, text);
  sc.SetColor(common::ColorRole::kNormal);
}

void Vantrel::RefreshReadouts() {
  auto& sc = p_.screen;
  const std::string time = p_.clock.TimeText();
  if (time != shownTime_) {
    sc.PrintAt(10, 7, time);
    shownTime_ = time;
  }
  const std::string date = p_.clock.DateText();
  if (date != shownDate_) {
    sc.PrintAt(10, 34, date.substr(0, 6) + date.substr(date.size() >= 2 ? date.size() - 2 : 0));
    shownDate_ = date;
  }
  if (shownFileName_ != memory_.fileName) {
    std::string name = memory_.fileName.substr(0, 12);
    sc.PrintAt(10, 16, Repeat(12, ' '));
    sc.PrintAt(10, 16 + static_cast<int>(12 - name.size()) / 2, name);
    shownFileName_ = memory_.fileName;
  }
}

std::optional<Place> MemoryListPlace(int index, int page) {
  const int d = index - page;
  if (d < 0 || d >= kMemoryPageEntries) return std::nullopt;
  // Eleven entries below the status box, then two columns of 22.
  if (d < 11) return Place{13 + d, 27};
  if (d < 33) return Place{d - 9, 45};
  return Place{d - 31, 63};
}

void Vantrel::ShowMemoryPage() {
  memory_.page = memory_.page == kMemoryPageEntries ? 0 : kMemoryPageEntries;
  for (int i = memory_.page; i < memory_.page + kMemoryPageEntries; ++i) {
    const Place at = *MemoryListPlace(i, memory_.page);
    p_.screen.PrintAt(at.row, at.column, Padded(memory_.table[static_cast<std::size_t>(i)], 17));
  }
}

}  // namespace vantrel
