// The boxes of vantrel's screens (double frames around rectangles whose
// edges are given inclusively) and the places of the memory list.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "common/screen.h"

namespace vantrel {

// n copies of c (a rule, a run of blanks), and text cut or blank padded to
// a width.
inline std::string Repeat(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

struct Box {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
};

// The lower-left panel of the main screen: pull-downs, prompts, messages.
inline constexpr Box kPanelBox{12, 1, 24, 25};
// The box of the screens before the main screen (installation, I/O Error).
inline constexpr Box kCentredBox{3, 29, 15, 53};
// The status box of the main screen.
inline constexpr Box kStatusBox{1, 1, 11, 42};

// Where entry `index` of the memory list stands on the page that begins
// with entry `page` (0 or 55): the row and the column of its label; none
// when it is on the other page.
struct Place {
  int row = 0;
  int column = 0;
};
inline constexpr int kMemoryPageEntries = 55;
std::optional<Place> MemoryListPlace(int index, int page);

// The double frame on the rectangle; the interior is not touched.
void DrawBox(common::Screen& screen, const Box& box);
// Blanks the interior.
void ClearBox(common::Screen& screen, const Box& box);

}  // namespace vantrel
